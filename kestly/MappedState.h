// A card's state file mapped into this process, and how it is opened in the
// locked state folder whatever lies at its path. A file that is missing,
// truncated, corrupt or not the user's own private file is never changed: a
// fresh card is built in a new file that then takes its name, so a process
// that has the old file mapped keeps working.
#pragma once

#include "kestly/Descriptor.h"
#include "kestly/FolderLock.h"
#include "kestly/GuardedMapping.h"
#include "kestly/SimCard.h"
#include "kestly/StateFileFormat.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Unmapped when destroyed.
class MappedState {
public:
    // What opening a card's file found, for a caller that words its own
    // lines: the state, or why there is none; and whether the card started
    // afresh and why.
    struct Opening;

    // Opens the file of card `card` in the locked folder, starting the card
    // afresh in a new file where needed. Appends one line to messages when the
    // card starts afresh, or when the file cannot be used; nothing is returned
    // then and the caller keeps a private card.
    static std::optional<MappedState> open(const FolderLock& lock, int32_t card,
                                           std::vector<std::string>& messages);
    // The same in the state folder `folder` (from prepareStateFolder), taking
    // its lock first for at most kLockWait.
    static std::optional<MappedState> open(const std::string& folder, int32_t card,
                                           std::vector<std::string>& messages);
    // The same without a line.
    static Opening openLocked(const FolderLock& lock, int32_t card);

    SimCard& card() { return mapping.get()->card; }
    const std::string& path() const { return filePath; }

    // Nothing while the mapped file is whole, as it was mapped, and the one at
    // its path; otherwise "truncated" (cut short: the mapping reads zeros
    // since, see below), "overwritten" (other bytes in its header: another
    // file copied over it), "removed" (nothing at the path) or "replaced"
    // (another file there).
    std::optional<std::string> changed() const;

    // Whether an access faulted on this mapping because its file was cut
    // short. The mapping holds zero pages of this process from then on.
    bool faulted() const { return mapping.faulted(); }

    // Becomes `other` while keeping this card's address: the file of `other`
    // is mapped where this card was, and `other` is left empty. False (errno
    // set) when the mapping cannot be moved; both stay as they were.
    bool takeOver(MappedState& other);

private:
    MappedState(Mapping mapped, Descriptor fd, std::string path, dev_t device, ino_t inode);

    GuardedMapping mapping;
    Descriptor descriptor; // the file mapped, to see its size whatever is at the path
    std::string filePath;
    dev_t fileDevice;
    ino_t fileInode;
    StateHeader mappedHeader;
};

struct MappedState::Opening {
    std::optional<MappedState> state;
    std::optional<std::string> afresh; // why the card was started afresh
    std::string error;                 // why there is no state
};

} // namespace sim
