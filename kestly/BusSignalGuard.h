// The SIGBUS handler that keeps a state file cut short under its mapping
// (truncate, or cp, which truncates the file it writes over) from ending the
// process. Every access past the file's new end faults; the handler puts
// zero pages of the process in the place of the whole mapping, so the access
// that faulted, and every one after it, succeeds, and the card notices at its
// next check and follows its path. Any other SIGBUS goes on to the handler
// that was installed before. The guarded mappings are entries of a fixed
// table, claimed and freed with atomics, since the handler may run at any
// moment.
#pragma once

#include "kestly/StateFileFormat.h"

namespace sim {

// Lets the handler know the kStateFileSize bytes mapped at `file`, installing
// it at the first call. Its entry, or -1 when all are taken (the mapping then
// works as any other).
int guardMapping(const StateFile* file);

// Whether an access faulted on the mapping of `entry`, which then holds zero
// pages of this process.
bool guardFaulted(int entry);

// The mapping of `entry` holds its file's pages again.
void clearGuardFault(int entry);

// The handler forgets the mapping of `entry`, before it is unmapped or can
// hold anything else.
void forgetGuard(int entry);

} // namespace sim
