// The entry points of the simulated libkestly.so.1 (kestly.h): the only
// symbols the library exports (kestly.map). The cards and the settings are
// set up at the first call; every call runs under one lock, although the
// tools call from their window thread only.
#include "kestly.h"

#include "SimCard.h"
#include "SimSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Driver {
    sim::SimSettings settings;
    sim::SimCard cards[sim::kMaxCards];
};

std::mutex gMutex;
bool gStarted = false;
Driver gDriver;

// Locks the driver for one call, starting it on the first.
class DriverLock {
public:
    DriverLock()
        : fLock(gMutex) {
        if (!gStarted) {
            Start();
            gStarted = true;
        }
    }

    Driver* operator->() { return &gDriver; }

    // The card with this number, or null when the number names no card.
    sim::SimCard* Card(int32_t card) {
        if (card < 0 || card >= gDriver.settings.cards) {
            return nullptr;
        }
        return &gDriver.cards[card];
    }

private:
    static void Start() {
        std::vector<std::string> warnings;
        gDriver.settings =
            sim::ReadSettings([](const char* name) { return std::getenv(name); }, warnings);
        for (const auto& warning : warnings) {
            std::fprintf(stderr, "%s\n", warning.c_str());
        }
        for (int32_t i = 0; i < gDriver.settings.cards; ++i) {
            sim::InitCard(gDriver.cards[i], i);
        }
    }

    std::lock_guard<std::mutex> fLock;
};

uint32_t Read(int32_t card, uint32_t offset, unsigned width) {
    DriverLock driver;
    const sim::SimCard* target = driver.Card(card);
    return target == nullptr ? 0 : sim::ReadRegister(*target, offset, width);
}

uint16_t Write(int32_t card, uint32_t offset, unsigned width, uint32_t value) {
    DriverLock driver;
    sim::SimCard* target = driver.Card(card);
    if (target == nullptr) {
        return sim::kStatusNoCard;
    }
    if (driver->settings.writeStatus != 0) {
        return driver->settings.writeStatus;
    }
    return sim::WriteRegister(*target, offset, width, value);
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
    const sim::SimCard* target = driver.Card(card);
    if (target == nullptr) {
        errno = ENODEV;
        return 0;
    }
    if (driver->settings.failQuery == card) {
        errno = EIO;
        return 0;
    }
    *ident = target->ident;
    if (baseAddress != nullptr) {
        *baseAddress = nullptr;
    }
    // Truncated to the capacity, still zero-terminated; the size reported
    // counts the zero.
    const uint32_t capacity = *nameSize;
    if (capacity == 0) {
        return 1; // nothing written, *nameSize stays 0
    }
    const uint32_t length = static_cast<uint32_t>(strnlen(target->name, sizeof target->name - 1));
    const uint32_t copied = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(name, target->name, copied);
    name[copied] = '\0';
    *nameSize = copied + 1;
    return 1;
}

uint16_t RelChangeMapping(int32_t card, bool ioSpace) {
    DriverLock driver;
    sim::SimCard* target = driver.Card(card);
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
