#include "server/LimitsFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

namespace brenlow::server {

struct LimitsFolder::Descriptor {
    int fd = -1;

    explicit Descriptor(int descriptor)
        : fd(descriptor) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

namespace {

// A file of the folder itself: a name with no way out of it, and one the
// system can take (no NUL, which would end it early).
bool plainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) {
        return false;
    }
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

ScpiError nameError(std::string_view name, std::string_view why) {
    return {scpiError::kFileNameError, std::string(name) + " " + std::string(why)};
}

ScpiError systemError(int code, std::string_view name, int error) {
    return {code, std::string(name) + ": " + std::strerror(error)};
}

// Refuses what is no regular file, before it is opened and again after:
// opening a FIFO or a device could wait or act.
std::optional<ScpiError> regularFileError(const struct stat& status, std::string_view name) {
    if (S_ISLNK(status.st_mode)) {
        return nameError(name, "is a symbolic link");
    }
    if (!S_ISREG(status.st_mode)) {
        return nameError(name, "is not a regular file");
    }
    return std::nullopt;
}

} // namespace

LimitsFolder::LimitsFolder(std::string path, int descriptor)
    : folderPath(std::move(path))
    , folder(std::make_shared<const Descriptor>(descriptor)) {}

std::variant<LimitsFolder, std::string> LimitsFolder::open(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::string(std::strerror(errno));
    }
    return LimitsFolder(path, descriptor);
}

std::variant<LimitsFile, ScpiError> LimitsFolder::load(std::string_view name) const {
    if (!plainName(name)) {
        return nameError(name, "is not a plain file name of the limits folder");
    }
    const std::string file(name);
    struct stat status {};
    if (::fstatat(folder->fd, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return systemError(errno == ENOENT ? scpiError::kFileNameNotFound
                                           : scpiError::kMassStorageError,
                           name, errno);
    }
    if (auto refused = regularFileError(status, name)) {
        return *std::move(refused);
    }
    // O_NOFOLLOW and O_NONBLOCK: what was swapped in since cannot lead
    // elsewhere or make the open wait.
    const int descriptor = ::openat(folder->fd, file.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            return nameError(name, "is a symbolic link");
        }
        return systemError(errno == ENOENT ? scpiError::kFileNameNotFound
                                           : scpiError::kMassStorageError,
                           name, errno);
    }
    std::optional<ScpiError> refused;
    if (::fstat(descriptor, &status) != 0) {
        refused = systemError(scpiError::kMassStorageError, name, errno);
    } else {
        refused = regularFileError(status, name);
    }
    LimitsFile limits;
    if (!refused) {
        limits = readLimitsFile(descriptor);
    }
    ::close(descriptor);
    if (refused) {
        return *std::move(refused);
    }
    return limits;
}

} // namespace brenlow::server
