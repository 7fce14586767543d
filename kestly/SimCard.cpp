#include "SimCard.h"

#include "SimSignals.h"

#include <cstdio>
#include <cstring>

namespace sim {
namespace {

uint8_t* SpaceBytes(SimCard& card) {
    return card.space == Space::Io ? card.io : card.memory;
}

const uint8_t* SpaceBytes(const SimCard& card) {
    return card.space == Space::Io ? card.io : card.memory;
}

// Offsets are 32-bit arguments; an access is in range only when all of its
// bytes lie inside the space.
bool InRange(uint32_t offset, unsigned width) {
    return offset < kSpaceSize && kSpaceSize - offset >= width;
}

void Store(uint8_t* bytes, uint32_t offset, unsigned width, uint32_t value) {
    for (unsigned i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void StoreBlock(uint8_t* memory, int line, const MeasurementBlock& block) {
    const uint32_t base = BlockBase(line);
    Store(memory, base + kPeriodOffset, 4, block.period);
    Store(memory, base + kLowOffset, 2, block.low);
    Store(memory, base + kHighOffset, 2, block.high);
    Store(memory, base + kDutyLowOffset, 2, block.dutyLow);
    Store(memory, base + kDutyHighOffset, 2, block.dutyHigh);
}

} // namespace

void InitCard(SimCard& card, int32_t number) {
    std::memset(&card, 0, sizeof card);
    card.ident = 0x0C60 + static_cast<uint32_t>(number);
    std::snprintf(card.name, sizeof card.name, "Brenlow simulated card %d", number);
    card.space = Space::Memory;
    for (int line = 0; line < kLineCount; ++line) {
        const auto& signal = kLineSignals[static_cast<std::size_t>((line + number) % kLineCount)];
        StoreBlock(card.memory, line, Measure(signal));
    }
}

uint32_t ReadRegister(const SimCard& card, uint32_t offset, unsigned width) {
    if (!InRange(offset, width)) {
        return 0;
    }
    const uint8_t* bytes = SpaceBytes(card);
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

uint16_t WriteRegister(SimCard& card, uint32_t offset, unsigned width, uint32_t value) {
    if (!InRange(offset, width)) {
        return kStatusOutOfRange;
    }
    Store(SpaceBytes(card), offset, width, value);
    return 0;
}

} // namespace sim
