#include "kestly/SimCard.h"

#include "kestly/SimPulseOutput.h"
#include "kestly/SimSignals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

static_assert(__atomic_always_lock_free(sizeof(uint32_t), nullptr),
              "a register shared between processes needs lock-free 32-bit atomics");

uint32_t* spaceWords(SimCard& card, Space space) {
    return space == Space::Io ? card.io : card.memory;
}

const uint32_t* spaceWords(const SimCard& card, Space space) {
    return space == Space::Io ? card.io : card.memory;
}

// Offsets are 32-bit arguments; an access is in range only when all of its
// bytes lie inside the space.
bool inRange(uint32_t offset, unsigned width) {
    return offset < kSpaceSize && kSpaceSize - offset >= width;
}

uint32_t byteMask(unsigned bytes) {
    return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}

// Calls fn(word index, first byte in the word, byte count, first byte of the
// access) for each word the access touches, low addresses first.
template <class Fn> void forEachWord(uint32_t offset, unsigned width, Fn fn) {
    unsigned done = 0;
    while (done < width) {
        const uint32_t at = offset + done;
        const unsigned inWord = at % 4;
        const unsigned bytes = std::min(width - done, 4 - inWord);
        fn(at / 4, inWord, bytes, done);
        done += bytes;
    }
}

uint32_t loadStored(const uint32_t* words, uint32_t offset, unsigned width) {
    uint32_t value = 0;
    forEachWord(offset, width, [&](uint32_t index, unsigned inWord, unsigned bytes, unsigned at) {
        const uint32_t word = __atomic_load_n(&words[index], __ATOMIC_SEQ_CST);
        value |= ((word >> (8 * inWord)) & byteMask(bytes)) << (8 * at);
    });
    return value;
}

void storeBytes(uint32_t* words, uint32_t offset, unsigned width, uint32_t value) {
    forEachWord(offset, width, [&](uint32_t index, unsigned inWord, unsigned bytes, unsigned at) {
        const uint32_t part = (value >> (8 * at)) & byteMask(bytes);
        uint32_t* word = &words[index];
        if (bytes == 4) {
            __atomic_store_n(word, part, __ATOMIC_SEQ_CST);
            return;
        }
        // Only this access's bytes change, whatever another process writes
        // to the rest of the word meanwhile.
        const uint32_t mask = byteMask(bytes) << (8 * inWord);
        uint32_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
        uint32_t next = 0;
        do {
            next = (old & ~mask) | (part << (8 * inWord));
        } while (!__atomic_compare_exchange_n(word, &old, next, true, __ATOMIC_SEQ_CST,
                                              __ATOMIC_RELAXED));
    });
}

void storeBlock(uint32_t* memory, int line, const MeasurementBlock& block) {
    const uint32_t base = blockBase(line);
    storeBytes(memory, base + kPeriodOffset, 4, block.period);
    storeBytes(memory, base + kLowOffset, 2, block.low);
    storeBytes(memory, base + kHighOffset, 2, block.high);
    storeBytes(memory, base + kDutyLowOffset, 2, block.dutyLow);
    storeBytes(memory, base + kDutyHighOffset, 2, block.dutyHigh);
}

// The byte of a block at an offset inside it, or nothing where the block
// holds no count.
std::optional<uint8_t> blockByte(const MeasurementBlock& block, uint32_t at) {
    struct Field {
        uint32_t offset;
        unsigned width;
        uint32_t value;
    };
    const Field fields[] = {
        {kPeriodOffset, 4, block.period},     {kLowOffset, 2, block.low},
        {kHighOffset, 2, block.high},         {kDutyLowOffset, 2, block.dutyLow},
        {kDutyHighOffset, 2, block.dutyHigh},
    };
    for (const Field& field : fields) {
        if (at >= field.offset && at < field.offset + field.width) {
            return static_cast<uint8_t>(field.value >> (8 * (at - field.offset)));
        }
    }
    return std::nullopt;
}

constexpr int kFirstDrivenLine = 20;
constexpr int kLastDrivenLine = 23;
static_assert(kDrivenBegin == blockBase(kFirstDrivenLine) + kPeriodOffset);
static_assert(kDrivenEnd == blockBase(kLastDrivenLine) + kDutyHighOffset + 2);

// Puts the pulse output's counts over the bytes of a memory read that fall on
// the measurement registers of the lines it drives. The stored blocks stay
// as they are, so they show again once the output lets the lines go.
uint32_t showPulseOutput(const uint32_t* memory, uint32_t offset, unsigned width, uint32_t value) {
    if (offset + width <= kDrivenBegin || offset >= kDrivenEnd) {
        return value;
    }
    const uint32_t enable = loadStored(memory, kEnableOffset, 4);
    const uint32_t period = loadStored(memory, kPeriodCountOffset, 4);
    int blockLine = -1;
    std::optional<MeasurementBlock> block;
    for (unsigned i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        const int line = static_cast<int>(at / 0x100) - 1;
        if (line < kFirstDrivenLine || line > kLastDrivenLine) {
            continue;
        }
        if (line != blockLine) {
            blockLine = line;
            block = drivenBlock(enable, period, line);
        }
        if (!block) {
            continue;
        }
        if (const auto byte = blockByte(*block, at - blockBase(line))) {
            value = (value & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(*byte) << (8 * i));
        }
    }
    return value;
}

} // namespace

void initCard(SimCard& card, int32_t number) {
    std::memset(&card, 0, sizeof card);
    initZeroedCard(card, number);
}

void initZeroedCard(SimCard& card, int32_t number) {
    card.ident = 0x0C60 + static_cast<uint32_t>(number);
    std::snprintf(card.name, sizeof card.name, "Brenlow simulated card %d", number);
    for (int line = 0; line < kLineCount; ++line) {
        const auto& signal = kLineSignals[static_cast<std::size_t>((line + number) % kLineCount)];
        storeBlock(card.memory, line, measure(signal));
    }
}

uint32_t readRegister(const SimCard& card, Space space, uint32_t offset, unsigned width) {
    if (!inRange(offset, width)) {
        return 0;
    }
    const uint32_t* words = spaceWords(card, space);
    const uint32_t value =
        inOneWord(offset, width)
            ? bytesOfWord(__atomic_load_n(&words[offset / 4], __ATOMIC_SEQ_CST), offset, width)
            : loadStored(words, offset, width);
    return space == Space::Memory ? showPulseOutput(words, offset, width, value) : value;
}

uint16_t writeRegister(SimCard& card, Space space, uint32_t offset, unsigned width,
                       uint32_t value) {
    if (!inRange(offset, width)) {
        return kStatusOutOfRange;
    }
    storeBytes(spaceWords(card, space), offset, width, value);
    return 0;
}

} // namespace sim
