#include "SimState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sim {
namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What makes a directory unfit to hold the state files, or nothing. Only a
// directory nobody else can enter keeps other users from planting files or
// links where the cards are looked for.
std::optional<std::string> DirectoryProblem(const std::string& dir, uid_t uid) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        return ErrorText(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "not a directory";
    }
    if (st.st_uid != uid) {
        return "owned by user " + std::to_string(st.st_uid);
    }
    if ((st.st_mode & 07777) != 0700) {
        return "mode " + ModeText(st.st_mode) + ", not 0700";
    }
    return std::nullopt;
}

// Creates dir 0700 unless something is there already, then checks it.
std::optional<std::string> MakeDirectory(const std::string& dir, uid_t uid) {
    if (mkdir(dir.c_str(), 0700) == 0) {
        // Made by us just now: only the umask can have taken bits away.
        if (chmod(dir.c_str(), 0700) != 0) {
            return ErrorText(errno);
        }
    } else if (errno != EEXIST) {
        return ErrorText(errno);
    }
    return DirectoryProblem(dir, uid);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fFd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fFd >= 0) {
            close(fFd);
        }
    }

    int Get() const { return fFd; }

private:
    int fFd;
};

// Why a directory entry may not be mapped as the card's state: anything but
// a regular file of this user that nobody else can read or write.
std::optional<std::string> ForeignFileProblem(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a regular file";
    }
    if (st.st_uid != getuid()) {
        return "owned by user " + std::to_string(st.st_uid);
    }
    if ((st.st_mode & 077) != 0) {
        return "open to other users (mode " + ModeText(st.st_mode) + ")";
    }
    return std::nullopt;
}

struct Opened {
    int fd = -1;
    std::optional<std::string> replaced; // why the file was made anew
    std::string error;                   // when fd < 0
};

// Opens the state file `name` in the directory, never through a symbolic
// link. Whatever is there and is not the user's own private file is removed
// (safe: nobody else can enter the directory) and a new, empty file made.
Opened OpenStateFile(int dirFd, const std::string& name) {
    Opened opened;
    int fd = openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            opened.error = "fstat: " + ErrorText(errno);
            close(fd);
            return opened;
        }
        opened.replaced = ForeignFileProblem(st);
        if (!opened.replaced) {
            opened.fd = fd;
            return opened;
        }
        close(fd);
    } else if (errno == ENOENT) {
        opened.replaced = "missing";
    } else if (errno == ELOOP || errno == EACCES) {
        const int openError = errno;
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            opened.error = "open: " + ErrorText(openError);
            return opened;
        }
        opened.replaced = ForeignFileProblem(st);
        if (!opened.replaced) {
            opened.error = "open: " + ErrorText(openError);
            return opened;
        }
    } else {
        opened.error = "open: " + ErrorText(errno);
        return opened;
    }

    if (*opened.replaced != "missing") {
        if (unlinkat(dirFd, name.c_str(), 0) != 0) {
            opened.error = *opened.replaced + ", and removing it failed: " + ErrorText(errno);
            return opened;
        }
        *opened.replaced += " (removed)";
    }
    fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        opened.error = "create: " + ErrorText(errno);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

} // namespace

uint32_t HeaderChecksum(const StateHeader& header) {
    const uint32_t fields[] = {header.magic, header.version, header.cardSize,
                               static_cast<uint32_t>(header.card)};
    uint32_t hash = 2166136261u;
    for (const uint32_t field : fields) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (field >> (8 * i)) & 0xFF;
            hash *= 16777619u;
        }
    }
    return hash;
}

StateHeader MakeHeader(int32_t card) {
    StateHeader header{kStateMagic, kStateVersion, sizeof(SimCard), card, 0, 0};
    header.checksum = HeaderChecksum(header);
    return header;
}

std::optional<std::string> StateProblem(const void* bytes, std::size_t size, int32_t card) {
    const std::string expected = std::to_string(kStateFileSize);
    if (size == 0) {
        return "empty";
    }
    if (size < sizeof(StateHeader)) {
        return "truncated (" + std::to_string(size) + " of " + expected + " bytes)";
    }
    StateHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    if (header.magic != kStateMagic) {
        return "not a card state file";
    }
    if (header.checksum != HeaderChecksum(header)) {
        return "corrupt (header checksum)";
    }
    if (header.version != kStateVersion) {
        return "layout version " + std::to_string(header.version) + ", not " +
               std::to_string(kStateVersion);
    }
    if (header.cardSize != sizeof(SimCard)) {
        return "card state of " + std::to_string(header.cardSize) + " bytes, not " +
               std::to_string(sizeof(SimCard));
    }
    if (header.card != card) {
        return "holds card " + std::to_string(header.card);
    }
    if (size < kStateFileSize) {
        return "truncated (" + std::to_string(size) + " of " + expected + " bytes)";
    }
    if (size > kStateFileSize) {
        return std::to_string(size) + " bytes, not " + expected;
    }
    return std::nullopt;
}

void InitStateFile(StateFile& file, int32_t card) {
    InitCard(file.card, card);
    file.header = MakeHeader(card);
}

std::string StatePath(const std::string& dir, int32_t card) {
    return dir + "/card" + std::to_string(card) + ".state";
}

std::optional<std::string> PrepareStateDirectory(const char* runtimeDir, uid_t uid,
                                                 const std::string& fallbackBase,
                                                 std::vector<std::string>& messages) {
    const std::string fallback = fallbackBase + "/kestly-sim-" + std::to_string(uid);
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        const std::string runtime(runtimeDir);
        if (runtime.front() != '/') {
            messages.push_back("kestly-sim: ignoring XDG_RUNTIME_DIR='" + runtime +
                               "': not an absolute path; using " + fallback);
        } else {
            const std::string dir = runtime + "/kestly-sim";
            const auto problem = MakeDirectory(dir, uid);
            if (!problem) {
                return dir;
            }
            messages.push_back("kestly-sim: " + dir + ": " + *problem + "; using " + fallback);
        }
    }
    if (const auto problem = MakeDirectory(fallback, uid)) {
        messages.push_back("kestly-sim: " + fallback + ": " + *problem +
                           "; the cards are private to this process");
        return std::nullopt;
    }
    return fallback;
}

std::optional<MappedState> MappedState::Open(const std::string& dir, int32_t card,
                                             std::vector<std::string>& messages) {
    const std::string path = StatePath(dir, card);
    const auto fail = [&](const std::string& what) {
        messages.push_back("kestly-sim: " + path + ": " + what + "; card " + std::to_string(card) +
                           " is private to this process");
        return std::nullopt;
    };

    // One process at a time checks, replaces and starts the files of this
    // directory, so two tools starting together never both start a card
    // afresh, nor one remove the file the other has just made.
    const Descriptor dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dirFd.Get() < 0) {
        return fail("opening the directory: " + ErrorText(errno));
    }
    while (flock(dirFd.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return fail("locking the directory: " + ErrorText(errno));
        }
    }

    const std::string name = path.substr(dir.size() + 1);
    const Opened opened = OpenStateFile(dirFd.Get(), name);
    if (opened.fd < 0) {
        return fail(opened.error);
    }
    const Descriptor fd(opened.fd);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        return fail("fstat: " + ErrorText(errno));
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size != kStateFileSize) {
        if (ftruncate(fd.Get(), static_cast<off_t>(kStateFileSize)) != 0) {
            return fail("ftruncate: " + ErrorText(errno));
        }
    }
    // Blocks reserved now, so that a full file system fails here and not as a
    // fault on some later register write.
    if (const int error = posix_fallocate(fd.Get(), 0, static_cast<off_t>(kStateFileSize))) {
        return fail("reserving space: " + ErrorText(error));
    }
    void* mapping = mmap(nullptr, kStateFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (mapping == MAP_FAILED) {
        return fail("mmap: " + ErrorText(errno));
    }
    auto* file = static_cast<StateFile*>(mapping);
    const auto problem = opened.replaced ? opened.replaced : StateProblem(file, size, card);
    if (problem) {
        InitStateFile(*file, card);
        messages.push_back("kestly-sim: " + path + ": " + *problem + "; the card starts afresh");
    }
    return MappedState(file);
}

MappedState::MappedState(MappedState&& other) noexcept
    : fFile(std::exchange(other.fFile, nullptr)) {}

MappedState& MappedState::operator=(MappedState&& other) noexcept {
    if (this != &other) {
        if (fFile != nullptr) {
            munmap(fFile, kStateFileSize);
        }
        fFile = std::exchange(other.fFile, nullptr);
    }
    return *this;
}

MappedState::~MappedState() {
    if (fFile != nullptr) {
        munmap(fFile, kStateFileSize);
    }
}

} // namespace sim
