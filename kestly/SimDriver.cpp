// The entry points of the simulated libkestly.so.1 (kestly.h): the only
// symbols the library exports (kestly.map). The cards and the settings are
// set up at the first call. A register access and GetNumCards on a started
// driver take no lock (fastSpaces); every other call runs under one lock,
// although the tools call from their window thread only. A shared card's file
// may be opened again during any call on that card under the lock
// (SharedCard); the card keeps its address when it is, so an access in
// another thread meanwhile reaches the old file or the new one.
//
// What the lock kept an access from, and why it needs it no more:
//  - the start: a card's entry in fastSpaces is set only once it is set up;
//  - another thread's access: the lock never kept out another process's;
//    every register access inside one word is one atomic load, store or
//    compare-and-swap, so a read sees a write whole or not at all and a byte
//    write keeps a neighbour's, between threads as between processes;
//  - the register space selected: one pointer, stored whole;
//  - the look at the file that may open it again: the card's address never
//    changes, and a card that is due has no entry, which sends the access to
//    the lock;
//  - the clock that times the look: a thread of the driver marks the shared
//    cards due every 100 ms instead, so an access asks no clock.
#include "kestly/kestly.h"

#include "kestly/FolderLock.h"
#include "kestly/MappedState.h"
#include "kestly/OtherLayouts.h"
#include "kestly/SharedCard.h"
#include "kestly/SimCard.h"
#include "kestly/SimSettings.h"
#include "kestly/StateFolder.h"

#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

void print(const std::vector<std::string>& messages) {
    for (const auto& message : messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

// The user's home folder: HOME, or the password database's entry when HOME
// is unset or empty. Null when neither names one.
const char* homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_dir : nullptr;
}

// What a register access needs, readable without the lock, one entry per card
// number. The selected space of each card: null while the card is not
// started or, shared, its file is due for a look, which sends the access to
// the lock. Only the ticker clears an entry; under the lock it is set again only
// by the call that then looks at the file, so that no mark is lost.
std::atomic<const uint32_t*> fastSpaces[sim::kMaxCards];
// Set before the card's entry in fastSpaces, never changed after.
sim::SimCard* fastCards[sim::kMaxCards];
uint16_t fastWriteStatus = 0; // the setting that fails every write, or 0
bool fastFailCount = false;   // the setting that fails every card count
// The number of cards once the driver has started, -1 before.
std::atomic<int32_t> startedCardCount{-1};
bool inStateFile[sim::kMaxCards]; // lives in a state file, which is looked at

// The memory bytes whose read may show the pulse output. An access aligned to
// its width lies inside them or outside: they start on a word. A read of the
// I/O space there takes the exact path too.
static_assert(sim::kDrivenBegin % 4 == 0);
constexpr uint32_t kDrivenSpan = sim::kDrivenEnd - sim::kDrivenBegin;

// Marks the shared cards due for a look at their files, kCheckInterval after
// the last look; a thread of its own, so that an access asks no clock.
// Not started, or started and failed: each access on a shared card takes the
// lock and asks the clock itself.
enum class TickerState { NotStarted, Running, Failed, NotNeeded };
std::atomic<TickerState> tickerState{TickerState::NotStarted};
// Counts the looks; the ticker waits for the next one after marking the
// cards, so that a process that makes no calls is not woken.
std::atomic<uint32_t> looks{0};

void tick() {
    for (;;) {
        const uint32_t seen = looks.load(std::memory_order_acquire);
        std::this_thread::sleep_for(sim::kCheckInterval);
        for (int32_t i = 0; i < sim::kMaxCards; ++i) {
            if (inStateFile[i]) {
                fastSpaces[i].store(nullptr, std::memory_order_relaxed);
            }
        }
        looks.wait(seen, std::memory_order_acquire);
    }
}

// A child made by fork() has no ticker: its shared cards take the lock until
// its first call starts one of its own.
void forgetTicker() {
    if (tickerState.load(std::memory_order_relaxed) != TickerState::Running) {
        return;
    }
    tickerState.store(TickerState::NotStarted, std::memory_order_relaxed);
    for (int32_t i = 0; i < sim::kMaxCards; ++i) {
        if (inStateFile[i]) {
            fastSpaces[i].store(nullptr, std::memory_order_relaxed);
        }
    }
}

struct FreeCard {
    void operator()(sim::SimCard* card) const { std::free(card); }
};

struct Driver {
    sim::SimSettings settings;
    // The register space this process has selected on each card.
    sim::Space spaces[sim::kMaxCards] = {};
    // Where each card lives: its state file mapped, or memory of this process.
    std::optional<sim::SharedCard> shared[sim::kMaxCards];
    std::unique_ptr<sim::SimCard, FreeCard> own[sim::kMaxCards];

    // Card `number` from its state file in the locked directory, or private
    // when there is none or the file cannot be used.
    void openCard(const sim::FolderLock* lock, int32_t number, std::vector<std::string>& messages) {
        if (lock != nullptr) {
            if (auto state = sim::MappedState::open(*lock, number, messages)) {
                shared[number].emplace(lock->folder(), number, std::move(*state),
                                       sim::checkClock());
                return;
            }
        }
        // Zeroed memory: at a card's size the system hands it over untouched,
        // so a private card costs only the pages its contents land on.
        own[number].reset(static_cast<sim::SimCard*>(std::calloc(1, sizeof(sim::SimCard))));
        if (!own[number]) {
            throw std::bad_alloc();
        }
        sim::initZeroedCard(*own[number], number);
    }

    sim::SimCard& cardOf(int32_t number) {
        return shared[number] ? shared[number]->card() : *own[number];
    }

    const uint32_t* spaceWords(int32_t number) {
        const sim::SimCard& card = cardOf(number);
        return spaces[number] == sim::Space::Io ? card.io : card.memory;
    }

    // The card for an access now; a shared card that is due first follows
    // its path when its file was removed or replaced, saying so on stderr.
    sim::SimCard& cardAt(int32_t number) {
        if (!shared[number]) {
            return *own[number];
        }
        std::vector<std::string> messages;
        if (tickerState.load(std::memory_order_relaxed) == TickerState::NotStarted) {
            startTicker(); // in a child made by fork()
        }
        if (tickerState.load(std::memory_order_relaxed) == TickerState::Running) {
            if (fastSpaces[number].load(std::memory_order_relaxed) == nullptr) {
                fastSpaces[number].store(spaceWords(number), std::memory_order_release);
                shared[number]->check(sim::checkClock(), messages);
                looks.fetch_add(1, std::memory_order_release);
                looks.notify_one();
            }
        } else {
            shared[number]->card(sim::checkClock(), messages);
        }
        print(messages);
        return shared[number]->card();
    }

    // A card that is due stays due: the call that looks sets its entry.
    void selectSpace(int32_t number, sim::Space space) {
        spaces[number] = space;
        const uint32_t* words = spaceWords(number);
        const uint32_t* current = fastSpaces[number].load(std::memory_order_relaxed);
        while (current != nullptr &&
               !fastSpaces[number].compare_exchange_weak(current, words, std::memory_order_release,
                                                         std::memory_order_relaxed)) {
        }
    }

    // Lets reads and writes of the private cards skip the lock; the shared
    // ones wait for the ticker.
    void openFastCards() {
        fastWriteStatus = settings.writeStatus;
        fastFailCount = settings.failCount;
        startedCardCount.store(settings.cards, std::memory_order_release);
        for (int32_t i = 0; i < settings.cards; ++i) {
            fastCards[i] = &cardOf(i);
            inStateFile[i] = shared[i].has_value();
            if (!inStateFile[i]) {
                fastSpaces[i].store(spaceWords(i), std::memory_order_release);
            }
        }
    }

    // Starts the ticker when a card is shared; a thread that fails to start
    // leaves the shared cards to the lock and the clock.
    void startTicker() {
        if (std::none_of(std::begin(inStateFile), std::end(inStateFile),
                         [](bool s) { return s; })) {
            tickerState.store(TickerState::NotNeeded, std::memory_order_relaxed);
            return;
        }
        // Opened before the ticker can mark them, so that no mark is lost.
        for (int32_t i = 0; i < settings.cards; ++i) {
            if (inStateFile[i]) {
                fastSpaces[i].store(spaceWords(i), std::memory_order_release);
            }
        }
        // The ticker takes no signal meant for the program's threads.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        TickerState state = TickerState::Failed;
        try {
            std::thread ticker(tick);
            pthread_setname_np(ticker.native_handle(), "kestly-sim");
            ticker.detach();
            state = TickerState::Running;
        } catch (const std::system_error&) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        tickerState.store(state, std::memory_order_relaxed);
        if (state != TickerState::Running) {
            for (int32_t i = 0; i < settings.cards; ++i) {
                if (inStateFile[i]) {
                    fastSpaces[i].store(nullptr, std::memory_order_relaxed);
                }
            }
        }
    }
};

std::mutex driverMutex;
// Made at the first call and never freed: a tool may still call the driver
// from its own exit code, after static destructors have run.
Driver* startedDriver = nullptr;

// fork() copies the lock as it stands: a child made while another thread was
// inside a call would find it held by a thread it does not have, and hang at
// its first call. So fork waits for the call in progress and holds the lock
// while it copies the process, and both processes go on with it free; the
// files' folder lock is taken only under it, so neither is held across a fork
// either.
void lockBeforeFork() {
    driverMutex.lock();
}

void unlockInParent() {
    driverMutex.unlock();
}

void unlockInChild() {
    forgetTicker();
    driverMutex.unlock();
}

// As the library is loaded, before any thread can be inside a call.
[[gnu::constructor]] void handleForks() {
    pthread_atfork(lockBeforeFork, unlockInParent, unlockInChild);
}

// Locks the driver for one call, starting it on the first.
class DriverLock {
public:
    DriverLock()
        : guard(driverMutex) {
        if (startedDriver == nullptr) {
            startedDriver = start();
            startedDriver->openFastCards();
            startedDriver->startTicker();
        }
    }

    Driver* operator->() { return startedDriver; }

    // Whether the number names a card of this process.
    bool names(int32_t card) const { return card >= 0 && card < startedDriver->settings.cards; }

private:
    static Driver* start() {
        auto* driver = new Driver;
        std::vector<std::string> messages;
        driver->settings =
            sim::readSettings([](const char* name) { return std::getenv(name); }, messages);
        std::optional<std::string> stateFolder;
        if (!driver->settings.privateCards && driver->settings.cards > 0) {
            stateFolder = sim::prepareStateFolder(std::getenv("XDG_RUNTIME_DIR"),
                                                  std::getenv("XDG_STATE_HOME"), homeFolder(),
                                                  getuid(), messages);
        }
        // One lock for all the cards, so that a process holding it too long
        // costs a start at most one wait.
        std::optional<sim::FolderLock> lock;
        if (stateFolder) {
            std::string problem;
            bool busy = false;
            lock = sim::FolderLock::take(*stateFolder, sim::kLockWait, problem, busy);
            if (!lock) {
                messages.push_back("kestly-sim: " + *stateFolder + ": " + problem +
                                   "; the cards are private to this process");
            } else {
                sim::removeOtherLayouts(*lock, messages);
            }
        }
        for (int32_t i = 0; i < driver->settings.cards; ++i) {
            driver->openCard(lock ? &*lock : nullptr, i, messages);
        }
        print(messages);
        return driver;
    }

    std::lock_guard<std::mutex> guard;
};

// What the entry point of a width returns.
template <unsigned Width> using Register = std::conditional_t<Width == 4, uint32_t, uint16_t>;

// A read the fast entry leaves: the first call, a card that is not named or
// is due for a look at its file, an access past the end of the space.
template <unsigned Width>
[[gnu::cold, gnu::noinline]] Register<Width> readLocked(int32_t card, uint32_t offset) {
    DriverLock driver;
    if (!driver.names(card)) {
        return 0;
    }
    return static_cast<Register<Width>>(
        sim::readRegister(driver->cardAt(card), driver->spaces[card], offset, Width));
}

// A read across two words, or where the pulse output may show, of a started
// card: exact, and still without the lock.
template <unsigned Width>
[[gnu::noinline]] Register<Width> readExact(uint32_t card, const uint32_t* words, uint32_t offset) {
    const sim::SimCard& state = *fastCards[card];
    const sim::Space space = words == state.io ? sim::Space::Io : sim::Space::Memory;
    return static_cast<Register<Width>>(sim::readRegister(state, space, offset, Width));
}

static_assert(std::endian::native == std::endian::little,
              "a register's bytes are read where they lie in its word");

// A load of the register's width where it is aligned to it: inside one word,
// so one atomic load, as the whole word's would be.
template <unsigned Width> Register<Width> loadAligned(const uint32_t* words, uint32_t offset) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(words) + offset;
    if constexpr (Width == 4) {
        return __atomic_load_n(reinterpret_cast<const uint32_t*>(bytes), __ATOMIC_SEQ_CST);
    } else if constexpr (Width == 2) {
        using Half [[gnu::may_alias]] = uint16_t;
        return __atomic_load_n(reinterpret_cast<const Half*>(bytes), __ATOMIC_SEQ_CST);
    } else {
        return __atomic_load_n(bytes, __ATOMIC_SEQ_CST);
    }
}

template <unsigned Width> Register<Width> readEntry(int32_t card, uint32_t offset) {
    const auto index = static_cast<uint32_t>(card);
    if (index < sim::kMaxCards && offset <= sim::kSpaceSize - Width) {
        if (const uint32_t* words = fastSpaces[index].load(std::memory_order_acquire)) {
            if (offset % Width == 0 && offset - sim::kDrivenBegin >= kDrivenSpan) {
                return loadAligned<Width>(words, offset);
            }
            return readExact<Width>(index, words, offset);
        }
    }
    return readLocked<Width>(card, offset);
}

// A write the fast entry leaves, as a read.
[[gnu::cold, gnu::noinline]] uint16_t writeLocked(int32_t card, uint32_t offset, unsigned width,
                                                  uint32_t value) {
    DriverLock driver;
    if (!driver.names(card)) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.writeStatus != 0) {
        return driver->settings.writeStatus;
    }
    return sim::writeRegister(driver->cardAt(card), driver->spaces[card], offset, width, value);
}

template <unsigned Width> uint16_t writeEntry(int32_t card, uint32_t offset, uint32_t value) {
    const auto index = static_cast<uint32_t>(card);
    if (index < sim::kMaxCards && offset <= sim::kSpaceSize - Width) {
        if (const uint32_t* words = fastSpaces[index].load(std::memory_order_acquire)) {
            if (fastWriteStatus != 0) {
                return fastWriteStatus;
            }
            sim::SimCard& state = *fastCards[index];
            const sim::Space space = words == state.io ? sim::Space::Io : sim::Space::Memory;
            return sim::writeRegister(state, space, offset, Width, value);
        }
    }
    return writeLocked(card, offset, Width, value);
}

} // namespace

extern "C" {

int32_t GetNumCards(void) {
    int32_t cards = startedCardCount.load(std::memory_order_acquire);
    if (cards < 0) {
        DriverLock driver;
        cards = driver->settings.cards;
    }
    // Only the count fails: the cards still answer every other call.
    if (fastFailCount) {
        errno = EIO;
        return -1;
    }
    return cards;
}

int32_t QueryCardInfo(int32_t card, uint32_t* ident, void** baseAddress, uint32_t* nameSize,
                      char* name) {
    DriverLock driver;
    if (ident == nullptr || nameSize == nullptr || (name == nullptr && *nameSize > 0)) {
        errno = EINVAL;
        return 0;
    }
    if (!driver.names(card)) {
        errno = ENODEV;
        return 0;
    }
    if (driver->settings.failQuery == card) {
        errno = EIO;
        return 0;
    }
    const sim::SimCard& state = driver->cardAt(card);
    *ident = state.ident;
    if (baseAddress != nullptr) {
        *baseAddress = nullptr;
    }
    // Truncated to the capacity, still zero-terminated; the size reported
    // counts the zero.
    const uint32_t capacity = *nameSize;
    if (capacity == 0) {
        return 1; // nothing written, *nameSize stays 0
    }
    const uint32_t length = static_cast<uint32_t>(strnlen(state.name, sizeof state.name - 1));
    const uint32_t copied = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(name, state.name, copied);
    name[copied] = '\0';
    *nameSize = copied + 1;
    return 1;
}

uint16_t RelChangeMapping(int32_t card, bool ioSpace) {
    DriverLock driver;
    if (!driver.names(card)) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.mappingStatus != 0) {
        return driver->settings.mappingStatus;
    }
    driver->selectSpace(card, ioSpace ? sim::Space::Io : sim::Space::Memory);
    return 0;
}

uint16_t RelInPortB(int32_t card, uint32_t offset) {
    return readEntry<1>(card, offset);
}

uint16_t RelInPort(int32_t card, uint32_t offset) {
    return readEntry<2>(card, offset);
}

uint32_t RelInPortL(int32_t card, uint32_t offset) {
    return readEntry<4>(card, offset);
}

uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value) {
    return writeEntry<1>(card, offset, value);
}

uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value) {
    return writeEntry<2>(card, offset, value);
}

uint16_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value) {
    return writeEntry<4>(card, offset, value);
}

} // extern "C"
