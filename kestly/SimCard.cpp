#include "SimCard.h"

#include "SimPulseOutput.h"
#include "SimSignals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

static_assert(__atomic_always_lock_free(sizeof(uint32_t), nullptr),
              "a register shared between processes needs lock-free 32-bit atomics");

uint32_t* Words(SimCard& card, Space space) {
    return space == Space::Io ? card.io : card.memory;
}

const uint32_t* Words(const SimCard& card, Space space) {
    return space == Space::Io ? card.io : card.memory;
}

// Offsets are 32-bit arguments; an access is in range only when all of its
// bytes lie inside the space.
bool InRange(uint32_t offset, unsigned width) {
    return offset < kSpaceSize && kSpaceSize - offset >= width;
}

uint32_t ByteMask(unsigned bytes) {
    return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}

// Calls fn(word index, first byte in the word, byte count, first byte of the
// access) for each word the access touches, low addresses first.
template <class Fn> void ForEachWord(uint32_t offset, unsigned width, Fn fn) {
    unsigned done = 0;
    while (done < width) {
        const uint32_t at = offset + done;
        const unsigned inWord = at % 4;
        const unsigned bytes = std::min(width - done, 4 - inWord);
        fn(at / 4, inWord, bytes, done);
        done += bytes;
    }
}

uint32_t LoadStored(const uint32_t* words, uint32_t offset, unsigned width) {
    uint32_t value = 0;
    ForEachWord(offset, width, [&](uint32_t index, unsigned inWord, unsigned bytes, unsigned at) {
        const uint32_t word = __atomic_load_n(&words[index], __ATOMIC_SEQ_CST);
        value |= ((word >> (8 * inWord)) & ByteMask(bytes)) << (8 * at);
    });
    return value;
}

void StoreBytes(uint32_t* words, uint32_t offset, unsigned width, uint32_t value) {
    ForEachWord(offset, width, [&](uint32_t index, unsigned inWord, unsigned bytes, unsigned at) {
        const uint32_t part = (value >> (8 * at)) & ByteMask(bytes);
        uint32_t* word = &words[index];
        if (bytes == 4) {
            __atomic_store_n(word, part, __ATOMIC_SEQ_CST);
            return;
        }
        // Only this access's bytes change, whatever another process writes
        // to the rest of the word meanwhile.
        const uint32_t mask = ByteMask(bytes) << (8 * inWord);
        uint32_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
        uint32_t next = 0;
        do {
            next = (old & ~mask) | (part << (8 * inWord));
        } while (!__atomic_compare_exchange_n(word, &old, next, true, __ATOMIC_SEQ_CST,
                                              __ATOMIC_RELAXED));
    });
}

void StoreBlock(uint32_t* memory, int line, const MeasurementBlock& block) {
    const uint32_t base = BlockBase(line);
    StoreBytes(memory, base + kPeriodOffset, 4, block.period);
    StoreBytes(memory, base + kLowOffset, 2, block.low);
    StoreBytes(memory, base + kHighOffset, 2, block.high);
    StoreBytes(memory, base + kDutyLowOffset, 2, block.dutyLow);
    StoreBytes(memory, base + kDutyHighOffset, 2, block.dutyHigh);
}

// The byte of a block at an offset inside it, or nothing where the block
// holds no count.
std::optional<uint8_t> BlockByte(const MeasurementBlock& block, uint32_t at) {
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
static_assert(kDrivenBegin == BlockBase(kFirstDrivenLine) + kPeriodOffset);
static_assert(kDrivenEnd == BlockBase(kLastDrivenLine) + kDutyHighOffset + 2);

// Puts the pulse output's counts over the bytes of a memory read that fall on
// the measurement registers of the lines it drives. The stored blocks stay
// as they are, so they show again once the output lets the lines go.
uint32_t ShowPulseOutput(const uint32_t* memory, uint32_t offset, unsigned width, uint32_t value) {
    if (offset + width <= kDrivenBegin || offset >= kDrivenEnd) {
        return value;
    }
    const uint32_t enable = LoadStored(memory, kEnableOffset, 4);
    const uint32_t period = LoadStored(memory, kPeriodCountOffset, 4);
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
            block = DrivenBlock(enable, period, line);
        }
        if (!block) {
            continue;
        }
        if (const auto byte = BlockByte(*block, at - BlockBase(line))) {
            value = (value & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(*byte) << (8 * i));
        }
    }
    return value;
}

} // namespace

void InitCard(SimCard& card, int32_t number) {
    std::memset(&card, 0, sizeof card);
    InitZeroedCard(card, number);
}

void InitZeroedCard(SimCard& card, int32_t number) {
    card.ident = 0x0C60 + static_cast<uint32_t>(number);
    std::snprintf(card.name, sizeof card.name, "Brenlow simulated card %d", number);
    for (int line = 0; line < kLineCount; ++line) {
        const auto& signal = kLineSignals[static_cast<std::size_t>((line + number) % kLineCount)];
        StoreBlock(card.memory, line, Measure(signal));
    }
}

uint32_t ReadRegister(const SimCard& card, Space space, uint32_t offset, unsigned width) {
    if (!InRange(offset, width)) {
        return 0;
    }
    const uint32_t* words = Words(card, space);
    const uint32_t value =
        InOneWord(offset, width)
            ? BytesOfWord(__atomic_load_n(&words[offset / 4], __ATOMIC_SEQ_CST), offset, width)
            : LoadStored(words, offset, width);
    return space == Space::Memory ? ShowPulseOutput(words, offset, width, value) : value;
}

uint16_t WriteRegister(SimCard& card, Space space, uint32_t offset, unsigned width,
                       uint32_t value) {
    if (!InRange(offset, width)) {
        return kStatusOutOfRange;
    }
    StoreBytes(Words(card, space), offset, width, value);
    return 0;
}

} // namespace sim
