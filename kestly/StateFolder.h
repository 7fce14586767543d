// The folder that holds the shared cards' state files, and what it and the
// files in it must be: only a folder that nobody else can enter, holding
// files that nobody else can read or write, keeps other users from planting
// files or links where the cards are looked for, or reading the cards.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace sim {

// The state folder to use, created 0700 when missing: "<runtimeDir>/kestly-sim"
// when runtimeDir (XDG_RUNTIME_DIR) is an absolute path where that works,
// otherwise the user's own "<stateHome>/kestly-sim", stateHome being
// XDG_STATE_HOME when that is an absolute path, else "<home>/.local/state"
// (home: the user's home folder). The fallback lies inside the user's home,
// which no other user can enter to make it first; the folders leading to it
// are made 0700 when missing. Either is used only when it is a real directory
// (no symbolic link), owned by uid, of mode 0700. Nothing when neither is:
// the cards are then private to the process. Appends one line to messages for
// each folder that is set but not usable.
std::optional<std::string> prepareStateFolder(const char* runtimeDir, const char* stateHome,
                                              const char* home, uid_t uid,
                                              std::vector<std::string>& messages);

// Creates `folder` 0700 unless something is there already, then checks it as
// prepareStateFolder does. What makes it unfit, or nothing.
std::optional<std::string> makeStateFolder(const std::string& folder, uid_t uid);

// Why an entry of the state folder may not be mapped as a card's state:
// anything but a regular file of this user, with no other name, that nobody
// else can read or write. A second name could be any file of the user's,
// which the card's state would overwrite.
std::optional<std::string> foreignFileProblem(const struct stat& st);

} // namespace sim
