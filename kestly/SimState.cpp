#include "SimState.h"

#include "SimSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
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
    int Release() { return std::exchange(fFd, -1); }

private:
    int fFd;
};

// Unmaps a state file's mapping when it goes out of scope, unless kept.
class Mapping {
public:
    explicit Mapping(void* address)
        : fAddress(address == MAP_FAILED ? nullptr : address) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (fAddress != nullptr) {
            munmap(fAddress, kStateFileSize);
        }
    }

    StateFile* Get() const { return static_cast<StateFile*>(fAddress); }
    StateFile* Release() { return static_cast<StateFile*>(std::exchange(fAddress, nullptr)); }

private:
    void* fAddress;
};

// Why a directory entry may not be mapped as the card's state: anything but
// a regular file of this user, with no other name, that nobody else can read
// or write. A second name could be any file of the user's, which the card's
// state would overwrite.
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
    if (st.st_nlink > 1) {
        return "a file with " + std::to_string(st.st_nlink) + " links";
    }
    return std::nullopt;
}

// Maps the whole state file open on fd.
void* MapState(int fd) {
    return mmap(nullptr, kStateFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

std::string MovedLine(const std::string& path, const std::string& moved) {
    return "kestly-sim: " + path + ": " + moved + " while in use";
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

std::string StateFileName(int32_t card) {
    return "card" + std::to_string(card) + ".v" + std::to_string(kStateVersion) + ".state";
}

std::string StatePath(const std::string& dir, int32_t card) {
    return dir + "/" + StateFileName(card);
}

std::optional<std::string> PrepareStateDirectory(const char* runtimeDir, uid_t uid,
                                                 const std::string& fallbackBase,
                                                 std::vector<std::string>& messages) {
    const std::string fallback = fallbackBase + "/kestly-sim-" + std::to_string(uid);
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        const std::string runtime(runtimeDir);
        // Every message about the cards names their files, so a directory
        // whose name could forge a line or drive the terminal is not used.
        std::optional<std::string> unfit;
        if (runtime.front() != '/') {
            unfit = "not an absolute path";
        } else if (HasControlCharacters(runtime)) {
            unfit = "holds control characters";
        } else if (runtime.size() > static_cast<std::size_t>(PATH_MAX)) {
            unfit = "longer than " + std::to_string(PATH_MAX) + " bytes";
        }
        if (unfit) {
            messages.push_back("kestly-sim: ignoring XDG_RUNTIME_DIR='" + Echo(runtime) +
                               "': " + *unfit + "; using " + fallback);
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

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fDir(std::move(other.fDir))
    , fFd(std::exchange(other.fFd, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fFd >= 0) {
            close(fFd);
        }
        fDir = std::move(other.fDir);
        fFd = std::exchange(other.fFd, -1);
    }
    return *this;
}

DirectoryLock::~DirectoryLock() {
    if (fFd >= 0) {
        close(fFd);
    }
}

std::optional<DirectoryLock> DirectoryLock::Take(const std::string& dir,
                                                 std::chrono::milliseconds wait,
                                                 std::string& problem, bool& busy) {
    busy = false;
    Descriptor fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        problem = "opening it: " + ErrorText(errno);
        return std::nullopt;
    }
    // Polled rather than waited for in flock(), which no timer may interrupt
    // from inside a library: a process that hangs while holding the lock
    // must not hang every tool that starts after it.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            return DirectoryLock(dir, fd.Release());
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            problem = "locking it: " + ErrorText(errno);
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

struct MappedState::Opened {
    std::optional<MappedState> state;
    std::optional<std::string> afresh; // why the card was started afresh
    std::string error;                 // why there is no state
};

MappedState::Opened MappedState::OpenLocked(const DirectoryLock& lock, int32_t card) {
    const int dirFd = lock.Fd();
    const std::string name = StateFileName(card);
    const std::string path = lock.Dir() + "/" + name;
    Opened opened;

    // What is at the path, never followed. Whatever is not the user's own
    // private file is left as it is and only loses the name; nobody else can
    // enter the directory to change it meanwhile.
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            opened.error = "stat: " + ErrorText(errno);
            return opened;
        }
        opened.afresh = "missing";
    } else if (S_ISDIR(st.st_mode)) {
        opened.error = "a directory";
        return opened;
    } else if (const auto foreign = ForeignFileProblem(st)) {
        opened.afresh = *foreign + " (removed)";
    } else {
        const Descriptor fd(
            openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0) {
            opened.error = "open: " + ErrorText(errno);
            return opened;
        }
        // The file opened, which is what gets mapped.
        if (fstat(fd.Get(), &st) != 0) {
            opened.error = "fstat: " + ErrorText(errno);
            return opened;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size == kStateFileSize) {
            // Blocks reserved now, so that a full file system fails here and
            // not as a fault on some later register write. The content and
            // size stay as they are.
            if (const int error = posix_fallocate(fd.Get(), 0, static_cast<off_t>(size))) {
                opened.error = "reserving space: " + ErrorText(error);
                return opened;
            }
            Mapping mapping(MapState(fd.Get()));
            if (mapping.Get() == nullptr) {
                opened.error = "mmap: " + ErrorText(errno);
                return opened;
            }
            opened.afresh = StateProblem(mapping.Get(), size, card);
            if (!opened.afresh) {
                opened.state = MappedState(mapping.Release(), path, st.st_dev, st.st_ino);
                return opened;
            }
        } else {
            StateHeader header{};
            const ssize_t got = pread(fd.Get(), &header, sizeof header, 0);
            if (got < 0) {
                opened.error = "read: " + ErrorText(errno);
                return opened;
            }
            opened.afresh = StateProblem(&header, size, card);
        }
    }

    // The fresh card is built in a file of its own, which then takes the name
    // in one step: a process that has the old file mapped keeps it whole, and
    // no process ever sees a half-made card at the path.
    const std::string fresh = name + ".new";
    if (unlinkat(dirFd, fresh.c_str(), 0) != 0 && errno != ENOENT) {
        opened.error = "removing " + fresh + ": " + ErrorText(errno);
        return opened;
    }
    const Descriptor fd(
        openat(dirFd, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        opened.error = "create: " + ErrorText(errno);
        return opened;
    }
    const auto fail = [&](const std::string& what) {
        unlinkat(dirFd, fresh.c_str(), 0);
        opened.error = what;
        return std::move(opened);
    };
    // The umask may have taken bits away; another process of the user must
    // be able to open it for writing.
    if (fchmod(fd.Get(), 0600) != 0) {
        return fail("chmod: " + ErrorText(errno));
    }
    if (const int error = posix_fallocate(fd.Get(), 0, static_cast<off_t>(kStateFileSize))) {
        return fail("reserving space: " + ErrorText(error));
    }
    Mapping mapping(MapState(fd.Get()));
    if (mapping.Get() == nullptr) {
        return fail("mmap: " + ErrorText(errno));
    }
    InitStateFile(*mapping.Get(), card);
    struct stat made {};
    if (fstat(fd.Get(), &made) != 0) {
        return fail("fstat: " + ErrorText(errno));
    }
    if (renameat(dirFd, fresh.c_str(), dirFd, name.c_str()) != 0) {
        return fail("replacing it: " + ErrorText(errno));
    }
    opened.state = MappedState(mapping.Release(), path, made.st_dev, made.st_ino);
    return opened;
}

std::optional<MappedState> MappedState::Open(const DirectoryLock& lock, int32_t card,
                                             std::vector<std::string>& messages) {
    Opened opened = OpenLocked(lock, card);
    const std::string path = StatePath(lock.Dir(), card);
    if (!opened.state) {
        messages.push_back("kestly-sim: " + path + ": " + opened.error + "; card " +
                           std::to_string(card) + " is private to this process");
    } else if (opened.afresh) {
        messages.push_back("kestly-sim: " + path + ": " + *opened.afresh +
                           "; the card starts afresh");
    }
    return std::move(opened.state);
}

std::optional<MappedState> MappedState::Open(const std::string& dir, int32_t card,
                                             std::vector<std::string>& messages) {
    std::string problem;
    bool busy = false;
    const auto lock = DirectoryLock::Take(dir, kLockWait, problem, busy);
    if (!lock) {
        messages.push_back("kestly-sim: " + dir + ": " + problem + "; card " +
                           std::to_string(card) + " is private to this process");
        return std::nullopt;
    }
    return Open(*lock, card, messages);
}

std::optional<std::string> MappedState::Moved() const {
    struct stat st {};
    if (lstat(fPath.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return "removed";
        }
        return std::nullopt; // cannot tell; looked at again later
    }
    if (st.st_dev != fDevice || st.st_ino != fInode) {
        return "replaced";
    }
    return std::nullopt;
}

MappedState::MappedState(MappedState&& other) noexcept
    : fFile(std::exchange(other.fFile, nullptr))
    , fPath(std::move(other.fPath))
    , fDevice(other.fDevice)
    , fInode(other.fInode) {}

MappedState& MappedState::operator=(MappedState&& other) noexcept {
    if (this != &other) {
        if (fFile != nullptr) {
            munmap(fFile, kStateFileSize);
        }
        fFile = std::exchange(other.fFile, nullptr);
        fPath = std::move(other.fPath);
        fDevice = other.fDevice;
        fInode = other.fInode;
    }
    return *this;
}

MappedState::~MappedState() {
    if (fFile != nullptr) {
        munmap(fFile, kStateFileSize);
    }
}

std::chrono::nanoseconds CheckClock() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

SharedCard::SharedCard(std::string dir, int32_t card, MappedState state,
                       std::chrono::nanoseconds now)
    : fDir(std::move(dir))
    , fCard(card)
    , fState(std::move(state))
    , fNextCheck(now + kCheckInterval) {}

void SharedCard::Follow(std::vector<std::string>& messages) {
    const auto moved = fState.Moved();
    if (!moved) {
        return;
    }
    const std::string line = MovedLine(fState.Path(), *moved);
    const std::string alone =
        "; card " + std::to_string(fCard) + " goes on alone with its old file";
    const auto stop = [&](const std::string& why) {
        messages.push_back(line + ", and opening it again failed (" + why + ")" + alone);
        fNextCheck = std::chrono::nanoseconds::max();
    };
    // Deleting the whole directory resets the cards too.
    if (const auto problem = MakeDirectory(fDir, getuid())) {
        stop(fDir + ": " + *problem);
        return;
    }
    std::string problem;
    bool busy = false;
    const auto lock = DirectoryLock::Take(fDir, std::chrono::milliseconds(0), problem, busy);
    if (!lock) {
        if (!busy) {
            stop(fDir + ": " + problem);
        }
        return;
    }
    MappedState::Opened opened = MappedState::OpenLocked(*lock, fCard);
    if (!opened.state) {
        stop(opened.error);
        return;
    }
    fState = std::move(*opened.state);
    if (!opened.afresh) {
        messages.push_back(line + "; card " + std::to_string(fCard) +
                           " uses the file now at this path");
    } else if (*opened.afresh == "missing") {
        messages.push_back(line + "; the card starts afresh");
    } else {
        messages.push_back(line + ", now " + *opened.afresh + "; the card starts afresh");
    }
}

} // namespace sim
