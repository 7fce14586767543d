// One simulated card shared by every process of the user: the card's state
// lives in a file of the user's runtime directory, mapped into each process
// that uses the card, so what Ostrine writes Vantrel measures.
//
// The file is a header followed by the SimCard; its name carries the layout
// version, so builds of different layouts never open each other's files. A
// file that is missing, truncated, corrupt or not the user's own private file
// is never changed: a fresh card is built in a new file that then takes its
// name, so a process that has the old file mapped keeps working. Such a
// process notices, at most every kCheckInterval, that its file is no longer
// the one at its path, or was cut short or overwritten in place, and opens
// the path again. A file cut short under a mapping would make the next access
// fail with SIGBUS; a handler puts zero pages in the place of such a mapping
// instead (MappedState). The checks are plain functions over bytes so that
// tests reach every case.
#pragma once

#include "SimCard.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

inline constexpr uint32_t kStateMagic = 0x4D49534B; // "KSIM" at the start of the file

// How long a starting process waits for another that holds the state
// directory's lock before it gives up and keeps its cards to itself.
inline constexpr std::chrono::milliseconds kLockWait{2000};
// How often a process at most looks whether its state file is still the one
// at its path.
inline constexpr std::chrono::milliseconds kCheckInterval{100};

struct StateHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t cardSize; // sizeof(SimCard)
    int32_t card;      // the card number the file holds
    uint32_t checksum; // of the other fields (HeaderChecksum)
    // Drawn at random when the file is made: a file copied over another in
    // place keeps the name and the inode, but not this.
    uint32_t identity;
};

struct StateFile {
    StateHeader header;
    SimCard card;
};
static_assert(std::is_trivially_copyable_v<StateFile> && std::is_standard_layout_v<StateFile>);
inline constexpr std::size_t kStateFileSize = sizeof(StateFile);

// FNV-1a over numbers, each as 8 little-endian bytes.
constexpr uint32_t LayoutHash(std::initializer_list<uint64_t> numbers) {
    uint32_t hash = 2166136261u;
    for (const uint64_t number : numbers) {
        for (int i = 0; i < 8; ++i) {
            hash ^= static_cast<uint32_t>((number >> (8 * i)) & 0xFF);
            hash *= 16777619u;
        }
    }
    return hash;
}

// The layout version: a hash of the size and offset of every field of the
// file, so that any change of StateFile or SimCard changes it without anyone
// having to remember. It is part of the file's name, so that a process of
// another build never maps this build's file as its own, and is checked again
// in the header.
inline constexpr uint32_t kStateVersion = LayoutHash({
    kStateMagic,
    sizeof(StateFile),
    offsetof(StateFile, header),
    offsetof(StateFile, card),
    sizeof(StateHeader),
    offsetof(StateHeader, magic),
    offsetof(StateHeader, version),
    offsetof(StateHeader, cardSize),
    offsetof(StateHeader, card),
    offsetof(StateHeader, checksum),
    offsetof(StateHeader, identity),
    sizeof(SimCard),
    offsetof(SimCard, ident),
    offsetof(SimCard, name),
    sizeof(SimCard::name),
    offsetof(SimCard, memory),
    sizeof(SimCard::memory),
    offsetof(SimCard, io),
    sizeof(SimCard::io),
});

// A layout version as the file name and the messages show it: 8 hexadecimal
// digits, lower case.
std::string VersionText(uint32_t version);

// FNV-1a over magic, version, cardSize, card and identity, in that order.
uint32_t HeaderChecksum(const StateHeader& header);

// The header of a valid file of this card, with a new random identity.
StateHeader MakeHeader(int32_t card);

// Why a state file of `size` bytes that starts with `bytes` is not a usable
// state of card `card`; nothing when it is. Only the header is read: bytes
// holds at least min(size, sizeof(StateHeader)) bytes. The reason completes
// the sentence "<file>: ...", e.g. "truncated (12 of 262248 bytes)" or
// "layout version 00000002, not 5c0e8a1f".
std::optional<std::string> StateProblem(const void* bytes, std::size_t size, int32_t card);

// Writes a fresh card `card` with its header.
void InitStateFile(StateFile& file, int32_t card);

// The name of card `card`'s file, "card<N>.v<layout version>.state" (the
// version as VersionText shows it), and its path in the state directory `dir`.
std::string StateFileName(int32_t card);
std::string StatePath(const std::string& dir, int32_t card);

// The state directory to use, created 0700 when missing: "<runtimeDir>/kestly-sim"
// when runtimeDir (XDG_RUNTIME_DIR) is an absolute path where that works,
// otherwise the user's own "<stateHome>/kestly-sim", stateHome being
// XDG_STATE_HOME when that is an absolute path, else "<home>/.local/state"
// (home: the user's home folder). The fallback lies inside the user's home,
// which no other user can enter to make it first; the folders leading to it
// are made 0700 when missing. Either is used only when it is a real directory
// (no symbolic link), owned by uid, of mode 0700. Nothing when neither is:
// the cards are then private to the process. Appends one line to messages for
// each directory that is set but not usable.
std::optional<std::string> PrepareStateDirectory(const char* runtimeDir, const char* stateHome,
                                                 const char* home, uid_t uid,
                                                 std::vector<std::string>& messages);

// Closes a file descriptor when destroyed; a move hands it on.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fFd(fd) {}
    Descriptor(Descriptor&& other) noexcept
        : fFd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int Get() const { return fFd; }
    int Release() { return std::exchange(fFd, -1); }

private:
    int fFd;
};

// A state file's shared mapping, unmapped when destroyed; a move hands it on.
class Mapping {
public:
    // Takes what mmap returned; MAP_FAILED makes an empty mapping.
    explicit Mapping(void* address);
    Mapping(Mapping&& other) noexcept
        : fFile(std::exchange(other.fFile, nullptr)) {}
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

    StateFile* Get() const { return fFile; }
    // Gives the mapping up without unmapping it.
    StateFile* Release() { return std::exchange(fFile, nullptr); }

private:
    StateFile* fFile;
};

// A mapping that the SIGBUS handler knows while it lasts, so that an access
// to it after its file was cut short reads zeros instead of ending the
// process. The handler forgets it before it is unmapped.
class GuardedMapping {
public:
    explicit GuardedMapping(Mapping mapping);
    GuardedMapping(GuardedMapping&& other) noexcept
        : fMapping(std::move(other.fMapping))
        , fGuard(std::exchange(other.fGuard, -1)) {}
    GuardedMapping& operator=(GuardedMapping&& other) noexcept;
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;
    ~GuardedMapping() { Forget(); }

    StateFile* Get() const { return fMapping.Get(); }
    // Whether an access faulted on this mapping because its file was cut
    // short. The mapping holds zero pages of this process from then on.
    bool Faulted() const;

    // Moves the pages of `other` to this mapping's address in one step, so
    // that a thread reading through the address meanwhile sees either file,
    // never a hole; `other` is left empty. False (errno set) when the kernel
    // refuses: both stay as they were.
    bool TakeOver(GuardedMapping& other);

private:
    void Forget();

    Mapping fMapping;
    int fGuard; // its entry among the mappings the handler knows, or -1
};

// The lock of a state directory, held while a process checks, replaces and
// starts the files in it, so that two tools starting together never both
// start a card afresh. Released when destroyed.
class DirectoryLock {
public:
    // Takes the lock of `dir`, waiting at most `wait` for a process that holds
    // it. Nothing when it cannot be had: `problem` then completes the sentence
    // "<dir>: ...", and `busy` tells whether another process held it.
    static std::optional<DirectoryLock> Take(const std::string& dir, std::chrono::milliseconds wait,
                                             std::string& problem, bool& busy);

    const std::string& Dir() const { return fDir; }
    int Fd() const { return fFd.Get(); }

private:
    DirectoryLock(std::string dir, Descriptor fd)
        : fDir(std::move(dir))
        , fFd(std::move(fd)) {}

    std::string fDir;
    Descriptor fFd;
};

// A card's state file mapped into this process, shared with every other
// process that maps it. Unmapped when destroyed.
class MappedState {
public:
    // Opens the file of card `card` in the locked directory, starting the
    // card afresh in a new file where needed. Appends one line to messages
    // when the card starts afresh, or when the file cannot be used; nothing
    // is returned then and the caller keeps a private card.
    static std::optional<MappedState> Open(const DirectoryLock& lock, int32_t card,
                                           std::vector<std::string>& messages);
    // The same in the state directory `dir` (from PrepareStateDirectory),
    // taking its lock first for at most kLockWait.
    static std::optional<MappedState> Open(const std::string& dir, int32_t card,
                                           std::vector<std::string>& messages);

    SimCard& Card() { return fMapping.Get()->card; }
    const std::string& Path() const { return fPath; }

    // Nothing while the mapped file is whole, as it was mapped, and the one at
    // its path; otherwise "truncated" (cut short: the mapping reads zeros
    // since, see below), "overwritten" (other bytes in its header: another
    // file copied over it), "removed" (nothing at the path) or "replaced"
    // (another file there).
    std::optional<std::string> Changed() const;

    // Whether an access faulted on this mapping because its file was cut
    // short. The mapping holds zero pages of this process from then on.
    bool Faulted() const { return fMapping.Faulted(); }

    // Becomes `other` while keeping this card's address: the file of `other`
    // is mapped where this card was, and `other` is left empty. False (errno
    // set) when the mapping cannot be moved; both stay as they were.
    bool TakeOver(MappedState& other);

private:
    friend class SharedCard;
    struct Opened;
    static Opened OpenLocked(const DirectoryLock& lock, int32_t card);

    MappedState(Mapping mapping, Descriptor fd, std::string path, dev_t device, ino_t inode);

    GuardedMapping fMapping;
    Descriptor fFd; // the file mapped, to see its size whatever is at the path
    std::string fPath;
    dev_t fDevice;
    ino_t fInode;
    StateHeader fHeader; // as mapped
};

// The clock SharedCard is given: the coarse monotonic clock, which costs no
// system call.
std::chrono::nanoseconds CheckClock();

// A shared card as one process uses it. Deleting the state files resets the
// cards, and another process may start a damaged file afresh: either way this
// process's file is no longer the one at the path, and the card follows the
// path so that the processes share it again. The card stays at one address
// for its whole life, whichever file it follows, so that other threads may
// read through it without a lock.
class SharedCard {
public:
    // `now` is the time on the clock that later calls of Card() pass.
    SharedCard(std::string dir, int32_t card, MappedState state, std::chrono::nanoseconds now);

    // The card for an access at time `now`. At most every kCheckInterval it
    // first looks whether the file is still the one at its path; when not,
    // it opens the path again and appends one line to messages. It never
    // waits for the lock: while another process holds it, it tries again at
    // the next check. When the path cannot be opened again, it says so once,
    // goes on with its old mapping and tries again at every check; the line
    // of the opening that succeeds follows.
    SimCard& Card(std::chrono::nanoseconds now, std::vector<std::string>& messages) {
        if (now >= fNextCheck) {
            Check(now, messages);
        }
        return fState.Card();
    }

    // The same look, now, whenever the last one was; the next look of Card()
    // is due kCheckInterval after `now`.
    void Check(std::chrono::nanoseconds now, std::vector<std::string>& messages) {
        fNextCheck = now + kCheckInterval;
        Follow(messages);
    }

    // The card, without a look at its file.
    SimCard& Card() { return fState.Card(); }

private:
    void Follow(std::vector<std::string>& messages);

    std::string fDir;
    int32_t fCard;
    MappedState fState;
    std::chrono::nanoseconds fNextCheck;
    bool fFollowFailed = false; // said so already
};

} // namespace sim
