#include "kestly/FolderLock.h"

#include "kestly/ErrorText.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace sim {

std::optional<FolderLock> FolderLock::take(const std::string& folder,
                                           std::chrono::milliseconds wait, std::string& problem,
                                           bool& busy) {
    busy = false;
    Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        problem = "opening it: " + errorText(errno);
        return std::nullopt;
    }
    // Polled rather than waited for in flock(), which no timer may interrupt
    // from inside a library: a process that hangs while holding the lock
    // must not hang every tool that starts after it.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            return FolderLock(folder, std::move(fd));
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            problem = "locking it: " + errorText(errno);
            return std::nullopt;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            busy = true;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
            problem =
                "locked by another process for more than " +
                (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(5)));
    }
}

} // namespace sim
