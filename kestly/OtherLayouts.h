// The state files that another build left in the state folder: those of
// another layout ("card0.v1.state" of an older build, another layout hash),
// which this build never opens. They are removed when a process starts, under
// the folder's lock, as long as no process has a file of that layout open or
// mapped, whichever build that process is of: the system grants a write lease
// only on a file that no open file or mapping of another process refers to.
#pragma once

#include "kestly/FolderLock.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Whether `name` is a card's state file of another layout than this build's:
// "card<N>.v<hexadecimal version>.state", or the same with ".new" (a fresh
// card not named yet).
bool isOtherLayoutName(std::string_view name);

// Removes the files of every other layout of the locked folder that no
// process uses, saying so in one line of messages each, such as
//   kestly-sim: /run/user/1000/kestly-sim/card0.v1.state: of another layout
//   and in no process's use; removed
// Only private files of the user count (foreignFileProblem finds nothing);
// others stay as they are. A layout stays whole when one of its files is in
// use (a build of that layout runs), or its use cannot be told (a file system
// without leases).
void removeOtherLayouts(const FolderLock& lock, std::vector<std::string>& messages);

} // namespace sim
