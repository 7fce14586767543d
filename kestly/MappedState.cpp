#include "kestly/MappedState.h"

#include "kestly/ErrorText.h"
#include "kestly/StateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sim {

MappedState::Opening MappedState::openLocked(const FolderLock& lock, int32_t card) {
    const int folderFd = lock.fd();
    const std::string name = stateFileName(card);
    const std::string path = lock.folder() + "/" + name;
    Opening opened;

    // What is at the path, never followed. Whatever is not the user's own
    // private file is left as it is and only loses the name; nobody else can
    // enter the folder to change it meanwhile.
    struct stat st {};
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            opened.error = "stat: " + errorText(errno);
            return opened;
        }
        opened.afresh = "missing";
    } else if (S_ISDIR(st.st_mode)) {
        opened.error = "a directory";
        return opened;
    } else if (const auto foreign = foreignFileProblem(st)) {
        opened.afresh = *foreign + " (removed)";
    } else {
        Descriptor fd(openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            opened.error = "open: " + errorText(errno);
            return opened;
        }
        // The file opened, which is what gets mapped.
        if (fstat(fd.get(), &st) != 0) {
            opened.error = "fstat: " + errorText(errno);
            return opened;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size == kStateFileSize) {
            // Blocks reserved now, so that a full file system fails here and
            // not as a fault on some later register write. The content and
            // size stay as they are.
            if (const int error = posix_fallocate(fd.get(), 0, static_cast<off_t>(size))) {
                opened.error = "reserving space: " + errorText(error);
                return opened;
            }
            Mapping mapped = mapStateFile(fd.get());
            if (mapped.get() == nullptr) {
                opened.error = "mmap: " + errorText(errno);
                return opened;
            }
            opened.afresh = stateProblem(mapped.get(), size, card);
            if (!opened.afresh) {
                opened.state =
                    MappedState(std::move(mapped), std::move(fd), path, st.st_dev, st.st_ino);
                return opened;
            }
        } else {
            StateHeader header{};
            const ssize_t got = pread(fd.get(), &header, sizeof header, 0);
            if (got < 0) {
                opened.error = "read: " + errorText(errno);
                return opened;
            }
            opened.afresh = stateProblem(&header, size, card);
        }
    }

    // The fresh card is built in a file of its own, which then takes the name
    // in one step: a process that has the old file mapped keeps it whole, and
    // no process ever sees a half-made card at the path.
    const std::string fresh = name + ".new";
    if (unlinkat(folderFd, fresh.c_str(), 0) != 0 && errno != ENOENT) {
        opened.error = "removing " + fresh + ": " + errorText(errno);
        return opened;
    }
    Descriptor fd(
        openat(folderFd, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        opened.error = "create: " + errorText(errno);
        return opened;
    }
    const auto fail = [&](const std::string& what) {
        unlinkat(folderFd, fresh.c_str(), 0);
        opened.error = what;
        return std::move(opened);
    };
    // The umask may have taken bits away; another process of the user must
    // be able to open it for writing.
    if (fchmod(fd.get(), 0600) != 0) {
        return fail("chmod: " + errorText(errno));
    }
    if (const int error = posix_fallocate(fd.get(), 0, static_cast<off_t>(kStateFileSize))) {
        return fail("reserving space: " + errorText(error));
    }
    Mapping mapped = mapStateFile(fd.get());
    if (mapped.get() == nullptr) {
        return fail("mmap: " + errorText(errno));
    }
    initStateFile(*mapped.get(), card);
    struct stat made {};
    if (fstat(fd.get(), &made) != 0) {
        return fail("fstat: " + errorText(errno));
    }
    if (renameat(folderFd, fresh.c_str(), folderFd, name.c_str()) != 0) {
        return fail("replacing it: " + errorText(errno));
    }
    opened.state = MappedState(std::move(mapped), std::move(fd), path, made.st_dev, made.st_ino);
    return opened;
}

std::optional<MappedState> MappedState::open(const FolderLock& lock, int32_t card,
                                             std::vector<std::string>& messages) {
    Opening opened = openLocked(lock, card);
    const std::string path = statePath(lock.folder(), card);
    if (!opened.state) {
        messages.push_back("kestly-sim: " + path + ": " + opened.error + "; card " +
                           std::to_string(card) + " is private to this process");
    } else if (opened.afresh) {
        messages.push_back("kestly-sim: " + path + ": " + *opened.afresh +
                           "; the card starts afresh");
    }
    return std::move(opened.state);
}

std::optional<MappedState> MappedState::open(const std::string& folder, int32_t card,
                                             std::vector<std::string>& messages) {
    std::string problem;
    bool busy = false;
    const auto lock = FolderLock::take(folder, kLockWait, problem, busy);
    if (!lock) {
        messages.push_back("kestly-sim: " + folder + ": " + problem + "; card " +
                           std::to_string(card) + " is private to this process");
        return std::nullopt;
    }
    return open(*lock, card, messages);
}

MappedState::MappedState(Mapping mapped, Descriptor fd, std::string path, dev_t device, ino_t inode)
    : mapping(std::move(mapped))
    , descriptor(std::move(fd))
    , filePath(std::move(path))
    , fileDevice(device)
    , fileInode(inode)
    , mappedHeader(mapping.get()->header) {}

bool MappedState::takeOver(MappedState& other) {
    if (!mapping.takeOver(other.mapping)) {
        return false;
    }
    descriptor = std::move(other.descriptor);
    filePath = std::move(other.filePath);
    fileDevice = other.fileDevice;
    fileInode = other.fileInode;
    mappedHeader = other.mappedHeader;
    return true;
}

std::optional<std::string> MappedState::changed() const {
    if (faulted()) {
        return "truncated";
    }
    struct stat st {};
    if (fstat(descriptor.get(), &st) == 0 &&
        static_cast<std::size_t>(st.st_size) != kStateFileSize) {
        return static_cast<std::size_t>(st.st_size) < kStateFileSize ? "truncated" : "overwritten";
    }
    // Read through the mapping; should the file be cut short meanwhile, the
    // handler makes this read zeros, which differ too.
    StateHeader header{};
    std::memcpy(&header, &mapping.get()->header, sizeof header);
    if (std::memcmp(&header, &mappedHeader, sizeof header) != 0) {
        return "overwritten";
    }
    if (lstat(filePath.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return "removed";
        }
        return std::nullopt; // cannot tell; looked at again later
    }
    if (st.st_dev != fileDevice || st.st_ino != fileInode) {
        return "replaced";
    }
    return std::nullopt;
}

} // namespace sim
