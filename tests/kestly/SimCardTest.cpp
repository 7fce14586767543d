// The simulated card as plain C++: signal table, measurement blocks, register
// model.
#include "kestly/SimCard.h"
#include "kestly/SimPulseOutput.h"
#include "kestly/SimSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using sim::MeasurementBlock;

constexpr sim::Space kMem = sim::Space::Memory;
constexpr sim::Space kIo = sim::Space::Io;

// A card lives on the heap: 128 KiB is too much for a test's stack.
std::unique_ptr<sim::SimCard> MakeCard(int32_t number) {
    // The memory arrives zeroed, but initCard does not depend on that: it gives the same card over
    // any bytes, as a test below checks.
    auto card = std::make_unique<sim::SimCard>();
    sim::initCard(*card, number);
    return card;
}

// Reads through the registers instead of the card's memory, so a wrong offset or width shows up
// too. The values must stand in the order of the block's fields, and the casts are needed because
// braces do not allow narrowing from 32 to 16 bits.
MeasurementBlock ReadBlock(const sim::SimCard& card, int line) {
    const uint32_t base = sim::blockBase(line);
    return {sim::readRegister(card, kMem, base + sim::kPeriodOffset, 4),
            static_cast<uint16_t>(sim::readRegister(card, kMem, base + sim::kLowOffset, 2)),
            static_cast<uint16_t>(sim::readRegister(card, kMem, base + sim::kHighOffset, 2)),
            static_cast<uint16_t>(sim::readRegister(card, kMem, base + sim::kDutyLowOffset, 2)),
            static_cast<uint16_t>(sim::readRegister(card, kMem, base + sim::kDutyHighOffset, 2))};
}

// Blocks are compared as text, so that a failure shows the five counts together.
std::string Describe(const MeasurementBlock& b) {
    return "P=" + std::to_string(b.period) + " L=" + std::to_string(b.low) +
           " H=" + std::to_string(b.high) + " A=" + std::to_string(b.dutyLow) +
           " B=" + std::to_string(b.dutyHigh);
}

// The raw counts of every line of card 0, worked out by hand from the signal
// table, named after the readings Vantrel makes of them.
struct LineCase {
    const char* name;
    MeasurementBlock block;
};

// The index is the line number. Period and duty counts are in ticks of 8 ns, pulse lengths in
// whole steps of 8 us. A1: 3 ticks are 24 ns, or 41.667 MHz, and 2 of 3 high is 66.67%. B1: 9 us
// low is 1125 ticks but one whole step. B6: a period of 100000 needs 17 bits, so the 60000 ticks
// low and 40000 high are halved to 30000 and 20000.
const LineCase kLineCases[sim::kLineCount] = {
    {"A0 62.5 MHz, pulses below 8 us", {2, 0, 0, 1, 1}},
    {"A1 41.667 MHz, 66.67%", {3, 0, 0, 1, 2}},
    {"A2 12.5 MHz, 30.00%", {10, 0, 0, 7, 3}},
    {"A3 7.812 MHz rounded to even", {16, 0, 0, 8, 8}},
    {"A4 3.13% rounded away from zero", {32, 0, 0, 31, 1}},
    {"A5 exactly 1 MHz", {125, 0, 0, 100, 25}},
    {"A6 992.063 KHz", {126, 0, 0, 84, 42}},
    {"A7 976.562 KHz rounded to even", {128, 0, 0, 96, 32}},
    {"B0 500 KHz", {250, 0, 0, 125, 125}},
    {"B1 100 KHz, 9 us low reads 8us", {1250, 1, 0, 1125, 125}},
    {"B2 10 KHz 70.00%", {12500, 3, 8, 3750, 8750}},
    {"B3 one tick low shows 100.00%", {40000, 0, 39, 1, 39999}},
    {"B4 2.5 KHz 24.69%", {50000, 37, 12, 37655, 12345}},
    {"B5 one tick high shows 0.00%", {65535, 65, 0, 65534, 1}},
    {"B6 1.25 KHz, duty counts halved", {100000, 60, 40, 30000, 20000}},
    {"B7 exactly 1 KHz", {125000, 31, 93, 15625, 46875}},
    {"C0 1000 Hz below the KHz threshold", {125001, 62, 62, 31250, 31250}},
    {"C1 1000us low, 1ms high", {251000, 125, 126, 31250, 31500}},
    {"C2 312 Hz rounded to even, 2ms both", {400000, 188, 212, 23500, 26500}},
    {"C3 50 Hz", {2500000, 2250, 250, 35156, 3906}},
    {"C4 1 Hz, low saturated", {125000000, 65535, 31250, 45776, 15258}},
    {"C5 0 Hz, both saturated", {1250000000, 65535, 65535, 19073, 19073}},
    {"C6 held low, no signal", {0, 0, 0, 0xFFFF, 0}},
    {"C7 held high", {0, 0, 0, 0, 0xFFFF}},
};

TEST(SimSignals, EveryLineOfCardZeroHasItsCounts) {
    const auto card = MakeCard(0);
    for (int line = 0; line < sim::kLineCount; ++line) {
        const LineCase& expected = kLineCases[line];
        SCOPED_TRACE(std::string("line ") + std::to_string(line) + ": " + expected.name);
        EXPECT_EQ(Describe(ReadBlock(*card, line)), Describe(expected.block));
    }
}

TEST(SimSignals, CardsShowTheTableRotatedByTheirNumber) {
    const auto card = MakeCard(5);
    for (int line = 0; line < sim::kLineCount; ++line) {
        SCOPED_TRACE("card 5, line " + std::to_string(line));
        EXPECT_EQ(Describe(ReadBlock(*card, line)),
                  Describe(kLineCases[(line + 5) % sim::kLineCount].block));
    }
}

TEST(SimSignals, MeasureCountsWholeTicksSaturatesAndScales) {
    using sim::kMs;
    using sim::kNs;
    using sim::kS;
    using sim::kUs;
    struct Case {
        const char* name;
        // The period comes first, then the time spent high; the low time is what remains of the
        // period.
        sim::LineSignal signal;
        MeasurementBlock block;
    };
    // Low and high are cut to whole ticks separately: 15998 ns gives 1999 ticks, but 7999 ns low
    // and high give 999 each, one short of the sum. The duty shift follows the true period, not
    // the capped one: 40 s is 5000000000 ticks, 33 bits, so the 1250000000 ticks high are shifted
    // by 17 to 9536. A high time beyond the period is cut to it, 1250000 ticks, and shifted by 5
    // gives 39062.
    const Case cases[] = {
        {"period fits 16 ticks of 8 ns, no scaling",
         {0xFFFF * 8 * kNs, 0x8000 * 8 * kNs},
         {0xFFFF, 32, 32, 0x7FFF, 0x8000}},
        {"one bit over 16 bits halves A and B",
         {0x10000 * 8 * kNs, 0x8000 * 8 * kNs},
         {0x10000, 32, 32, 0x4000, 0x4000}},
        {"parts of a tick are not counted", {1007 * kNs, 335 * kNs}, {125, 0, 0, 84, 41}},
        {"a pulse of 8 us counts one", {16 * kUs, 8 * kUs}, {2000, 1, 1, 1000, 1000}},
        {"a pulse just short of 8 us counts none",
         {16 * kUs - 2 * kNs, 8 * kUs - 1 * kNs},
         {1999, 0, 0, 999, 999}},
        {"pulse counts stop at 65535", {2 * kS, 1 * kS}, {250000000, 65535, 65535, 30517, 30517}},
        {"the period count stops at its 32 bits",
         {40 * kS, 10 * kS},
         {0xFFFFFFFF, 65535, 65535, 28610, 9536}},
        {"shorter than a tick: no period", {4 * kNs, 2 * kNs}, {0, 0, 0, 0, 0}},
        {"high longer than the period is all high",
         {10 * kMs, 20 * kMs},
         {1250000, 0, 1250, 0, 39062}},
        {"held low", {0, 0}, {0, 0, 0, 0xFFFF, 0}},
        {"held high", {0, 7}, {0, 0, 0, 0, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(sim::measure(c.signal)), Describe(c.block));
    }
}

TEST(SimCard, IsNamedAndIdentifiedByItsNumber) {
    // Numbers 0 and 15 are the two ends of the last hex digit of the ident, which carries the
    // number.
    const auto card0 = MakeCard(0);
    const auto card15 = MakeCard(15);
    EXPECT_STREQ(card0->name, "Brenlow simulated card 0");
    EXPECT_EQ(card0->ident, 0x0C60u);
    EXPECT_STREQ(card15->name, "Brenlow simulated card 15");
    EXPECT_EQ(card15->ident, 0x0C6Fu);
}

// Zeroed memory made into a card equals a card made over any bytes.
TEST(SimCard, ZeroedMemoryBecomesTheSameCard) {
    for (const int32_t number : {0, 7, 15}) {
        auto overwritten = std::make_unique_for_overwrite<sim::SimCard>();
        // Fills the memory with a known value that is not zero, so that a byte initCard failed to
        // set would differ from the zeroed card below.
        std::memset(overwritten.get(), 0xA5, sizeof(sim::SimCard));
        sim::initCard(*overwritten, number);
        // Unlike the call above, this one zeroes the memory, which initZeroedCard requires.
        const auto zeroed = std::make_unique<sim::SimCard>();
        sim::initZeroedCard(*zeroed, number);
        // Compares raw bytes, so fields are covered that no register shows, such as the name
        // beyond its end.
        EXPECT_EQ(std::memcmp(overwritten.get(), zeroed.get(), sizeof(sim::SimCard)), 0)
            << "card " << number;
    }
}

TEST(SimCard, StartsWithAnEmptyIoSpace) {
    const auto card = MakeCard(0);
    for (const uint32_t word : card->io) {
        // Stops at the first word that is not zero, instead of reporting thousands of them.
        ASSERT_EQ(word, 0u);
    }
}

TEST(SimCard, ReadsBackEveryWidthLittleEndian) {
    const auto card = MakeCard(0);
    // In memory the bytes are 44 33 22 11, lowest first. The reads below take single bytes from
    // both ends and 16 bits at an odd offset too, where 33 22 reads as 0x2233.
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4000, 4, 0x11223344), 0);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4000, 1), 0x44u);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4003, 1), 0x11u);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4000, 2), 0x3344u);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4001, 2), 0x2233u);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4002, 2), 0x1122u);

    // The byte at 0x4001 becomes AB and the two after it EF CD, while 44 stays, which makes
    // 0xCDEFAB44.
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4001, 1, 0xAB), 0);
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4002, 2, 0xCDEF), 0);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4000, 4), 0xCDEFAB44u);
}

TEST(SimCard, WritesOnlyTheLowBytesOfTheWidth) {
    const auto card = MakeCard(0);
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4000, 4, 0), 0);
    // Of 0x1234 only 34 may be stored, and of 0xFFFF5678 only 78 56, with the byte at 0x4001 left
    // at 0.
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4000, 1, 0x1234), 0);
    ASSERT_EQ(sim::writeRegister(*card, kMem, 0x4002, 2, 0xFFFF5678), 0);
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4000, 4), 0x56780034u);
    // The upper half of 0xFFFF5678 would land here if the write ignored its width.
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x4004, 1), 0u);
}

TEST(SimCard, SpacesAreSeparate) {
    const auto card = MakeCard(0);
    ASSERT_EQ(sim::writeRegister(*card, kIo, 3, 1, 0x80), 0);
    ASSERT_EQ(sim::writeRegister(*card, kIo, 0x11C, 4, 0xDEADBEEF), 0);
    EXPECT_EQ(sim::readRegister(*card, kIo, 3, 1), 0x80u);
    EXPECT_EQ(sim::readRegister(*card, kIo, 0x11C, 4), 0xDEADBEEFu);
    EXPECT_EQ(sim::readRegister(*card, kMem, 3, 1), 0u);
    // The same offset was just written in the I/O space. Here it still gives the 2 ticks of the
    // table's first entry.
    EXPECT_EQ(sim::readRegister(*card, kMem, 0x11C, 4), 2u) << "line 0's period, untouched";
}

TEST(SimCard, AccessesReachingPastTheSpaceFail) {
    struct Case {
        const char* name;
        uint32_t offset;
        unsigned width;
        bool inRange;
    };
    // The cases sit on both sides of the end for each width. The largest offset guards against a
    // sum that wraps: 0xFFFFFFFF + 4 is 3 in 32 bits and would look in range.
    const Case cases[] = {
        {"last byte", 0xFFFF, 1, true},
        {"last 16 bits", 0xFFFE, 2, true},
        {"last 32 bits", 0xFFFC, 4, true},
        {"16 bits over the end", 0xFFFF, 2, false},
        {"32 bits one byte over", 0xFFFD, 4, false},
        {"first offset past the end", 0x10000, 1, false},
        {"largest offset", 0xFFFFFFFF, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = MakeCard(0);
        // Fills the last 16 bytes with a value that the test write does not contain, so that even
        // one stray byte is seen.
        for (uint32_t at = 0xFFF0; at < 0x10000; at += 4) {
            ASSERT_EQ(sim::writeRegister(*card, kMem, at, 4, 0xA5A5A5A5), 0);
        }
        const uint16_t status = sim::writeRegister(*card, kMem, c.offset, c.width, 0x01020304);
        const uint32_t read = sim::readRegister(*card, kMem, c.offset, c.width);
        if (c.inRange) {
            EXPECT_EQ(status, 0);
            // The mask keeps the bytes of the width: 0x04 for one, 0x0304 for two. Four bytes need
            // their own branch, as shifting a 32-bit value by 32 is undefined.
            EXPECT_EQ(read, 0x01020304u & (c.width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.width)) - 1));
        } else {
            EXPECT_EQ(status, sim::kStatusOutOfRange);
            // A read has no status, so out of range looks the same as a register holding 0.
            EXPECT_EQ(read, 0u);
            // An access that straddles the end must fail as a whole: 16 bits at 0xFFFF may not
            // store the one byte that would still fit.
            for (uint32_t at = 0xFFF0; at < 0x10000; ++at) {
                ASSERT_EQ(sim::readRegister(*card, kMem, at, 1), 0xA5u)
                    << "nothing written at " << at;
            }
        }
    }
}

// A register read as the card made it one byte at a time: each byte out of
// its word, the pulse output's counts over the bytes of the lines it drives.
uint32_t ReadByteByByte(const sim::SimCard& card, sim::Space space, uint32_t offset,
                        unsigned width) {
    // Compares with the space left, because offset + width could wrap. The first test keeps the
    // subtraction from going below zero. At 0xFFFD three bytes are left, so a width of 4 gives 0.
    if (offset >= sim::kSpaceSize || sim::kSpaceSize - offset < width) {
        return 0;
    }
    const uint32_t* words = space == kIo ? card.io : card.memory;
    const uint32_t enable = card.memory[sim::kEnableOffset / 4];
    const uint32_t period = card.memory[sim::kPeriodCountOffset / 4];
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        // Shifting the byte out of its word gives the same result whatever the byte order of the
        // host: offset 0x4001 takes bits 8 to 15.
        uint32_t byte = (words[at / 4] >> (8 * (at % 4))) & 0xFF;
        const int line = static_cast<int>(at / 0x100) - 1;
        if (space == kMem && line >= 20 && line <= 23) {
            // Without a block the pulse output does not drive this line, and the stored byte
            // stands.
            if (const auto block = sim::drivenBlock(enable, period, line)) {
                const struct {
                    uint32_t offset;
                    unsigned width;
                    uint32_t count;
                } fields[] = {{sim::kPeriodOffset, 4, block->period},
                              {sim::kLowOffset, 2, block->low},
                              {sim::kHighOffset, 2, block->high},
                              {sim::kDutyLowOffset, 2, block->dutyLow},
                              {sim::kDutyHighOffset, 2, block->dutyHigh}};
                // Bytes of the block outside the five fields keep their stored value, so a wide
                // read may mix stored and driven bytes.
                const uint32_t inBlock = at - sim::blockBase(line);
                for (const auto& field : fields) {
                    if (inBlock >= field.offset && inBlock < field.offset + field.width) {
                        byte = (field.count >> (8 * (inBlock - field.offset))) & 0xFF;
                    }
                }
            }
        }
        value |= byte << (8 * i);
    }
    return value;
}

// The slow model above is the yardstick for readRegister. Each byte is decided separately there,
// so reads that cross a word, a field or the edge of a block need no special case.
TEST(SimCard, ReadsEveryWidthAtEveryOffsetAsByteByByte) {
    struct Case {
        const char* name;
        uint32_t enable;
        uint32_t period;
    };
    const Case cases[] = {
        {"pulse output off", 0, 1250},
        {"pulse on line 20, direction high on 21", sim::kPairC4C5 | sim::kDirectionBit, 1250},
        {"pulse on line 22 without period, direction low on 23", sim::kPairC6C7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = MakeCard(3);
        // The fixed seed gives the same contents on each run, so a failing offset can be found
        // again.
        std::mt19937 random(7);
        for (uint32_t& word : card->io) {
            word = static_cast<uint32_t>(random());
        }
        // Random words make a byte taken from the wrong place visible. They start at 0x2000 to
        // leave the measurement blocks as the card made them.
        for (uint32_t at = 0x2000 / 4; at < sim::kSpaceWords; ++at) {
            card->memory[at] = static_cast<uint32_t>(random());
        }
        card->memory[0x20 / 4] = static_cast<uint32_t>(random());
        // Set after the random fill, so that it cannot replace these values, and straight in
        // memory, where the model reads them too.
        card->memory[sim::kEnableOffset / 4] = c.enable;
        card->memory[sim::kPeriodCountOffset / 4] = c.period;
        for (const sim::Space space : {kMem, kIo}) {
            for (const unsigned width : {1u, 2u, 4u}) {
                SCOPED_TRACE(std::string(space == kMem ? "memory" : "I/O") + ", width " +
                             std::to_string(width));
                // Goes 4 bytes beyond the space, to cover reads that straddle its end and reads
                // wholly outside; both must give 0.
                for (uint32_t offset = 0; offset < sim::kSpaceSize + 4; ++offset) {
                    ASSERT_EQ(sim::readRegister(*card, space, offset, width),
                              ReadByteByByte(*card, space, offset, width))
                        << "offset 0x" << std::hex << offset;
                }
                EXPECT_EQ(sim::readRegister(*card, space, 0xFFFFFFFF, width), 0u);
            }
        }
    }
}

} // namespace
