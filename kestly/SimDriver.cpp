// The entry points of the simulated libkestly.so.1 (kestly.h): the only
// symbols the library exports (kestly.map). The cards and the settings are
// set up at the first call; every call runs under one lock, although the
// tools call from their window thread only. A shared card's file may be
// opened again during any call on that card (SharedCard).
#include "kestly.h"

#include "SimCard.h"
#include "SimSettings.h"
#include "SimState.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

void Print(const std::vector<std::string>& messages) {
    for (const auto& message : messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

// The user's home folder: HOME, or the password database's entry when HOME
// is unset or empty. Null when neither names one.
const char* HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_dir : nullptr;
}

struct Driver {
    sim::SimSettings settings;
    // The register space this process has selected on each card.
    sim::Space spaces[sim::kMaxCards] = {};
    // Where each card lives: its state file mapped, or memory of this process.
    std::optional<sim::SharedCard> shared[sim::kMaxCards];
    std::unique_ptr<sim::SimCard> own[sim::kMaxCards];

    // Card `number` from its state file in the locked directory, or private
    // when there is none or the file cannot be used.
    void OpenCard(const sim::DirectoryLock* lock, int32_t number,
                  std::vector<std::string>& messages) {
        if (lock != nullptr) {
            if (auto state = sim::MappedState::Open(*lock, number, messages)) {
                shared[number].emplace(lock->Dir(), number, std::move(*state), sim::CheckClock());
                return;
            }
        }
        own[number] = std::make_unique<sim::SimCard>();
        sim::InitCard(*own[number], number);
    }

    // The card for an access now; a shared card first follows its path when
    // its file was removed or replaced, saying so on stderr.
    sim::SimCard& CardAt(int32_t number) {
        if (!shared[number]) {
            return *own[number];
        }
        std::vector<std::string> messages;
        sim::SimCard& card = shared[number]->Card(sim::CheckClock(), messages);
        Print(messages);
        return card;
    }
};

std::mutex gMutex;
// Made at the first call and never freed: a tool may still call the driver
// from its own exit code, after static destructors have run.
Driver* gDriver = nullptr;

// Locks the driver for one call, starting it on the first.
class DriverLock {
public:
    DriverLock()
        : fLock(gMutex) {
        if (gDriver == nullptr) {
            gDriver = Start();
        }
    }

    Driver* operator->() { return gDriver; }

    // Whether the number names a card of this process.
    bool Names(int32_t card) const { return card >= 0 && card < gDriver->settings.cards; }

private:
    static Driver* Start() {
        auto* driver = new Driver;
        std::vector<std::string> messages;
        driver->settings =
            sim::ReadSettings([](const char* name) { return std::getenv(name); }, messages);
        std::optional<std::string> stateDir;
        if (!driver->settings.privateCards && driver->settings.cards > 0) {
            stateDir = sim::PrepareStateDirectory(std::getenv("XDG_RUNTIME_DIR"),
                                                  std::getenv("XDG_STATE_HOME"), HomeFolder(),
                                                  getuid(), messages);
        }
        // One lock for all the cards, so that a process holding it too long
        // costs a start at most one wait.
        std::optional<sim::DirectoryLock> lock;
        if (stateDir) {
            std::string problem;
            bool busy = false;
            lock = sim::DirectoryLock::Take(*stateDir, sim::kLockWait, problem, busy);
            if (!lock) {
                messages.push_back("kestly-sim: " + *stateDir + ": " + problem +
                                   "; the cards are private to this process");
            }
        }
        for (int32_t i = 0; i < driver->settings.cards; ++i) {
            driver->OpenCard(lock ? &*lock : nullptr, i, messages);
        }
        Print(messages);
        return driver;
    }

    std::lock_guard<std::mutex> fLock;
};

uint32_t Read(int32_t card, uint32_t offset, unsigned width) {
    DriverLock driver;
    if (!driver.Names(card)) {
        return 0;
    }
    return sim::ReadRegister(driver->CardAt(card), driver->spaces[card], offset, width);
}

uint16_t Write(int32_t card, uint32_t offset, unsigned width, uint32_t value) {
    DriverLock driver;
    if (!driver.Names(card)) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.writeStatus != 0) {
        return driver->settings.writeStatus;
    }
    return sim::WriteRegister(driver->CardAt(card), driver->spaces[card], offset, width, value);
}

} // namespace

extern "C" {

int32_t GetNumCards(void) {
    DriverLock driver;
    return driver->settings.cards;
}

int32_t QueryCardInfo(int32_t card, uint32_t* ident, void** baseAddress, uint32_t* nameSize,
                      char* name) {
    DriverLock driver;
    if (ident == nullptr || nameSize == nullptr || (name == nullptr && *nameSize > 0)) {
        errno = EINVAL;
        return 0;
    }
    if (!driver.Names(card)) {
        errno = ENODEV;
        return 0;
    }
    if (driver->settings.failQuery == card) {
        errno = EIO;
        return 0;
    }
    const sim::SimCard& state = driver->CardAt(card);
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
    if (!driver.Names(card)) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.mappingStatus != 0) {
        return driver->settings.mappingStatus;
    }
    driver->spaces[card] = ioSpace ? sim::Space::Io : sim::Space::Memory;
    return 0;
}

uint16_t RelInPortB(int32_t card, uint32_t offset) {
    return static_cast<uint16_t>(Read(card, offset, 1));
}

uint16_t RelInPort(int32_t card, uint32_t offset) {
    return static_cast<uint16_t>(Read(card, offset, 2));
}

uint32_t RelInPortL(int32_t card, uint32_t offset) {
    return Read(card, offset, 4);
}

uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value) {
    return Write(card, offset, 1, value);
}

uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value) {
    return Write(card, offset, 2, value);
}

uint16_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value) {
    return Write(card, offset, 4, value);
}

} // extern "C"
