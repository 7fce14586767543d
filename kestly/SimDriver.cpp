// The entry points of the simulated libkestly.so.1 (kestly.h): the only
// symbols the library exports (kestly.map). The cards and the settings are
// set up at the first call; every call runs under one lock, although the
// tools call from their window thread only.
#include "kestly.h"

#include "SimCard.h"
#include "SimSettings.h"
#include "SimState.h"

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

// One card as this process sees it: the card itself, shared with the other
// processes of the user or private to this one, and the register space this
// process has selected on it.
struct CardView {
    sim::SimCard* card = nullptr;
    sim::Space space = sim::Space::Memory;
};

struct Driver {
    sim::SimSettings settings;
    CardView cards[sim::kMaxCards];
    // Where each card lives: its state file mapped, or memory of this process.
    std::optional<sim::MappedState> shared[sim::kMaxCards];
    std::unique_ptr<sim::SimCard> own[sim::kMaxCards];

    // Card `number` from its state file, or private when the settings ask for
    // that or the file cannot be used.
    void OpenCard(const std::optional<std::string>& stateDir, int32_t number,
                  std::vector<std::string>& messages) {
        if (stateDir) {
            shared[number] = sim::MappedState::Open(*stateDir, number, messages);
            if (shared[number]) {
                cards[number].card = &shared[number]->Card();
                return;
            }
        }
        own[number] = std::make_unique<sim::SimCard>();
        sim::InitCard(*own[number], number);
        cards[number].card = own[number].get();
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

    // The card with this number, or null when the number names no card.
    CardView* Card(int32_t card) {
        if (card < 0 || card >= gDriver->settings.cards) {
            return nullptr;
        }
        return &gDriver->cards[card];
    }

private:
    static Driver* Start() {
        auto* driver = new Driver;
        std::vector<std::string> messages;
        driver->settings =
            sim::ReadSettings([](const char* name) { return std::getenv(name); }, messages);
        std::optional<std::string> stateDir;
        if (!driver->settings.privateCards && driver->settings.cards > 0) {
            stateDir = sim::PrepareStateDirectory(std::getenv("XDG_RUNTIME_DIR"), getuid(), "/tmp",
                                                  messages);
        }
        for (int32_t i = 0; i < driver->settings.cards; ++i) {
            driver->OpenCard(stateDir, i, messages);
        }
        for (const auto& message : messages) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        return driver;
    }

    std::lock_guard<std::mutex> fLock;
};

uint32_t Read(int32_t card, uint32_t offset, unsigned width) {
    DriverLock driver;
    const CardView* target = driver.Card(card);
    return target == nullptr ? 0 : sim::ReadRegister(*target->card, target->space, offset, width);
}

uint16_t Write(int32_t card, uint32_t offset, unsigned width, uint32_t value) {
    DriverLock driver;
    CardView* target = driver.Card(card);
    if (target == nullptr) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.writeStatus != 0) {
        return driver->settings.writeStatus;
    }
    return sim::WriteRegister(*target->card, target->space, offset, width, value);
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
    const CardView* target = driver.Card(card);
    if (target == nullptr) {
        errno = ENODEV;
        return 0;
    }
    if (driver->settings.failQuery == card) {
        errno = EIO;
        return 0;
    }
    const sim::SimCard& state = *target->card;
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
    CardView* target = driver.Card(card);
    if (target == nullptr) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.mappingStatus != 0) {
        return driver->settings.mappingStatus;
    }
    target->space = ioSpace ? sim::Space::Io : sim::Space::Memory;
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
