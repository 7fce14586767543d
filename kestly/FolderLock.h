// The lock of a state folder, held while a process checks, replaces and
// starts the files in it, so that two tools starting together never both
// start a card afresh.
#pragma once

#include "kestly/Descriptor.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace sim {

// How long a starting process waits for another that holds the state
// folder's lock before it gives up and keeps its cards to itself.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// Released when destroyed.
class FolderLock {
public:
    // Takes the lock of `folder`, waiting at most `wait` for a process that
    // holds it. Nothing when it cannot be had: `problem` then completes the
    // sentence "<folder>: ...", and `busy` tells whether another process held
    // it.
    static std::optional<FolderLock> take(const std::string& folder, std::chrono::milliseconds wait,
                                          std::string& problem, bool& busy);

    const std::string& folder() const { return path; }
    // The folder opened, for calls relative to it.
    int fd() const { return descriptor.get(); }

private:
    FolderLock(std::string folder, Descriptor fd)
        : path(std::move(folder))
        , descriptor(std::move(fd)) {}

    std::string path;
    Descriptor descriptor;
};

} // namespace sim
