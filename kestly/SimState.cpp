#include "SimState.h"

#include "SimSettings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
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

// Makes the missing folders leading to dir, each 0700 as the XDG base
// directory rules ask; folders already there are left as they are.
void MakeParents(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        const std::string parent = dir.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) == 0) {
            chmod(parent.c_str(), 0700); // whatever the umask took away
        }
    }
}

// Why a folder named by the environment cannot be used in the paths every
// message names, or nothing.
std::optional<std::string> UnfitPath(const std::string& path) {
    if (path.front() != '/') {
        return "not an absolute path";
    }
    if (HasControlCharacters(path)) {
        return "holds control characters";
    }
    if (path.size() > static_cast<std::size_t>(PATH_MAX)) {
        return "longer than " + std::to_string(PATH_MAX) + " bytes";
    }
    return std::nullopt;
}

// The mappings of state files in this process, for the SIGBUS handler. A
// file cut short under its mapping (truncate, or cp, which truncates the
// file it writes over) makes every access past its new end fault. The
// handler puts zero pages of the process in the place of the whole mapping,
// so the access that faulted, and every one after it, succeeds; the card
// notices at its next check and follows its path. Entries are claimed and
// freed with atomics, since the handler may run at any moment.
struct Guard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<bool> faulted{false};
};
constexpr int kGuards = 64;
Guard gGuards[kGuards];
struct sigaction gPreviousBusAction;

// What SIGBUS would have done without this handler.
void ChainBusSignal(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = gPreviousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN && info->si_code <= 0) {
        return; // sent by a process, and ignored
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
        // A fault repeats when the handler returns and then ends the process
        // as it would have; a signal sent by a process is sent again.
        if (info->si_code <= 0) {
            raise(SIGBUS);
        }
        return;
    }
    previous.sa_handler(signal);
}

void OnBusSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A positive code: raised by the kernel for this access, not sent.
    if (info->si_code > 0) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (Guard& guard : gGuards) {
            const uintptr_t begin = guard.begin.load(std::memory_order_acquire);
            if (begin == 0 || address < begin || address - begin >= kStateFileSize) {
                continue;
            }
            if (mmap(reinterpret_cast<void*>(begin), kStateFileSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                guard.faulted.store(true, std::memory_order_release);
                errno = savedErrno;
                return;
            }
        }
    }
    errno = savedErrno;
    ChainBusSignal(signal, info, context);
}

// Installs the handler once, before the first mapping, keeping the one it
// replaces to chain to.
void InstallBusHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPreviousBusAction);
    });
}

// Lets the handler know the mapping at file; its entry, or -1 when all are
// taken (the mapping then works as any other).
int GuardMapping(StateFile* file) {
    InstallBusHandler();
    const auto begin = reinterpret_cast<uintptr_t>(file);
    for (int i = 0; i < kGuards; ++i) {
        uintptr_t free = 0;
        gGuards[i].faulted.store(false, std::memory_order_relaxed);
        if (gGuards[i].begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
            return i;
        }
    }
    return -1;
}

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
    // Any other mode is not what this driver made: 0644 would let others
    // read the card, 0000 or 0400 would keep a process of the user that is
    // not root from opening it.
    if ((st.st_mode & 07777) != 0600) {
        return "mode " + ModeText(st.st_mode) + ", not 0600";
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

std::string ChangedLine(const std::string& path, const std::string& changed) {
    return "kestly-sim: " + path + ": " + changed + " while in use";
}

// A new file's identity: random, so that two files never share one.
uint32_t NewIdentity() {
    uint32_t identity = 0;
    if (getrandom(&identity, sizeof identity, GRND_NONBLOCK) != sizeof identity) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        identity = static_cast<uint32_t>(ts.tv_nsec) ^ static_cast<uint32_t>(getpid() << 16);
    }
    return identity;
}

bool SameHeader(const StateHeader& a, const StateHeader& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

std::string VersionText(uint32_t version) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(version));
    return text;
}

uint32_t HeaderChecksum(const StateHeader& header) {
    const uint32_t fields[] = {header.magic, header.version, header.cardSize,
                               static_cast<uint32_t>(header.card), header.identity};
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
    StateHeader header{kStateMagic, kStateVersion, sizeof(SimCard), card, 0, NewIdentity()};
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
        return "layout version " + VersionText(header.version) + ", not " +
               VersionText(kStateVersion);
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
    return "card" + std::to_string(card) + ".v" + VersionText(kStateVersion) + ".state";
}

std::string StatePath(const std::string& dir, int32_t card) {
    return dir + "/" + StateFileName(card);
}

std::optional<std::string> PrepareStateDirectory(const char* runtimeDir, const char* stateHome,
                                                 const char* home, uid_t uid,
                                                 std::vector<std::string>& messages) {
    // The fallback, with the lines about what it was made from. Found only
    // when needed, so that a usable runtime directory never reads the others.
    std::vector<std::string> fallbackMessages;
    const auto fallback = [&]() -> std::optional<std::string> {
        if (stateHome != nullptr && *stateHome != '\0') {
            const std::string base(stateHome);
            const auto unfit = UnfitPath(base);
            if (!unfit) {
                return base + "/kestly-sim";
            }
            fallbackMessages.push_back("kestly-sim: ignoring XDG_STATE_HOME='" + Echo(base) +
                                       "': " + *unfit);
        }
        if (home == nullptr || *home == '\0') {
            fallbackMessages.push_back("kestly-sim: no home folder for the state files; the "
                                       "cards are private to this process");
            return std::nullopt;
        }
        const std::string base(home);
        if (const auto unfit = UnfitPath(base)) {
            fallbackMessages.push_back("kestly-sim: ignoring the home folder '" + Echo(base) +
                                       "': " + *unfit + "; the cards are private to this process");
            return std::nullopt;
        }
        return base + "/.local/state/kestly-sim";
    };
    std::optional<std::string> dir;
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        const std::string runtime(runtimeDir);
        // Every message about the cards names their files, so a directory
        // whose name could forge a line or drive the terminal is not used.
        std::string why;
        if (const auto unfit = UnfitPath(runtime)) {
            why = "kestly-sim: ignoring XDG_RUNTIME_DIR='" + Echo(runtime) + "': " + *unfit;
        } else {
            const std::string made = runtime + "/kestly-sim";
            const auto problem = MakeDirectory(made, uid);
            if (!problem) {
                return made;
            }
            why = "kestly-sim: " + made + ": " + *problem;
        }
        dir = fallback();
        messages.push_back(why + (dir ? "; using " + *dir : ""));
    } else {
        dir = fallback();
    }
    messages.insert(messages.end(), fallbackMessages.begin(), fallbackMessages.end());
    if (!dir) {
        return std::nullopt;
    }
    MakeParents(*dir);
    if (const auto problem = MakeDirectory(*dir, uid)) {
        messages.push_back("kestly-sim: " + *dir + ": " + *problem +
                           "; the cards are private to this process");
        return std::nullopt;
    }
    return dir;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        Descriptor old(std::exchange(fFd, other.Release()));
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fFd >= 0) {
        close(fFd);
    }
}

Mapping::Mapping(void* address)
    : fFile(address == MAP_FAILED ? nullptr : static_cast<StateFile*>(address)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        Mapping old(std::move(*this));
        fFile = std::exchange(other.fFile, nullptr);
    }
    return *this;
}

Mapping::~Mapping() {
    if (fFile != nullptr) {
        munmap(fFile, kStateFileSize);
    }
}

GuardedMapping::GuardedMapping(Mapping mapping)
    : fMapping(std::move(mapping))
    , fGuard(fMapping.Get() != nullptr ? GuardMapping(fMapping.Get()) : -1) {}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        Forget();
        fMapping = std::move(other.fMapping);
        fGuard = std::exchange(other.fGuard, -1);
    }
    return *this;
}

bool GuardedMapping::Faulted() const {
    return fGuard >= 0 && gGuards[fGuard].faulted.load(std::memory_order_acquire);
}

bool GuardedMapping::TakeOver(GuardedMapping& other) {
    StateFile* here = fMapping.Get();
    if (mremap(other.fMapping.Get(), kStateFileSize, kStateFileSize, MREMAP_MAYMOVE | MREMAP_FIXED,
               here) == MAP_FAILED) {
        return false;
    }
    // The pages left other's address, which must neither be unmapped later
    // nor stay known to the handler.
    other.Forget();
    other.fMapping.Release();
    if (fGuard >= 0) {
        gGuards[fGuard].faulted.store(false, std::memory_order_release);
    }
    return true;
}

void GuardedMapping::Forget() {
    // The handler forgets the range before it can hold anything else.
    if (fGuard >= 0) {
        gGuards[fGuard].begin.store(0, std::memory_order_release);
        fGuard = -1;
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
            return DirectoryLock(dir, std::move(fd));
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
        Descriptor fd(openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
                opened.state =
                    MappedState(std::move(mapping), std::move(fd), path, st.st_dev, st.st_ino);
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
    Descriptor fd(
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
    opened.state = MappedState(std::move(mapping), std::move(fd), path, made.st_dev, made.st_ino);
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

MappedState::MappedState(Mapping mapping, Descriptor fd, std::string path, dev_t device,
                         ino_t inode)
    : fMapping(std::move(mapping))
    , fFd(std::move(fd))
    , fPath(std::move(path))
    , fDevice(device)
    , fInode(inode)
    , fHeader(fMapping.Get()->header) {}

bool MappedState::TakeOver(MappedState& other) {
    if (!fMapping.TakeOver(other.fMapping)) {
        return false;
    }
    fFd = std::move(other.fFd);
    fPath = std::move(other.fPath);
    fDevice = other.fDevice;
    fInode = other.fInode;
    fHeader = other.fHeader;
    return true;
}

std::optional<std::string> MappedState::Changed() const {
    if (Faulted()) {
        return "truncated";
    }
    struct stat st {};
    if (fstat(fFd.Get(), &st) == 0 && static_cast<std::size_t>(st.st_size) != kStateFileSize) {
        return static_cast<std::size_t>(st.st_size) < kStateFileSize ? "truncated" : "overwritten";
    }
    // Read through the mapping; should the file be cut short meanwhile, the
    // handler makes this read zeros, which differ too.
    StateHeader header{};
    std::memcpy(&header, &fMapping.Get()->header, sizeof header);
    if (!SameHeader(header, fHeader)) {
        return "overwritten";
    }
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
    const auto changed = fState.Changed();
    if (!changed) {
        return;
    }
    const std::string line = ChangedLine(fState.Path(), *changed);
    // Said once; tried again at every check until it works.
    const auto failed = [&](const std::string& why) {
        if (!fFollowFailed) {
            messages.push_back(line + ", and opening it again failed (" + why + "); card " +
                               std::to_string(fCard) + " goes on alone and tries again");
            fFollowFailed = true;
        }
    };
    // Deleting the whole directory resets the cards too.
    if (const auto problem = MakeDirectory(fDir, getuid())) {
        failed(fDir + ": " + *problem);
        return;
    }
    std::string problem;
    bool busy = false;
    const auto lock = DirectoryLock::Take(fDir, std::chrono::milliseconds(0), problem, busy);
    if (!lock) {
        if (!busy) {
            failed(fDir + ": " + problem);
        }
        return;
    }
    MappedState::Opened opened = MappedState::OpenLocked(*lock, fCard);
    if (!opened.state) {
        failed(opened.error);
        return;
    }
    if (!fState.TakeOver(*opened.state)) {
        failed("mremap: " + ErrorText(errno));
        return;
    }
    fFollowFailed = false;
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
