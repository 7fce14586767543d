// The simulated card as plain C++: signal table, measurement blocks, register
// model.
#include "SimCard.h"
#include "SimSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using sim::MeasurementBlock;

constexpr sim::Space kMem = sim::Space::Memory;
constexpr sim::Space kIo = sim::Space::Io;

// A card lives on the heap: 128 KiB is too much for a test's stack.
std::unique_ptr<sim::SimCard> MakeCard(int32_t number) {
    auto card = std::make_unique<sim::SimCard>();
    sim::InitCard(*card, number);
    return card;
}

MeasurementBlock ReadBlock(const sim::SimCard& card, int line) {
    const uint32_t base = sim::BlockBase(line);
    return {sim::ReadRegister(card, kMem, base + sim::kPeriodOffset, 4),
            static_cast<uint16_t>(sim::ReadRegister(card, kMem, base + sim::kLowOffset, 2)),
            static_cast<uint16_t>(sim::ReadRegister(card, kMem, base + sim::kHighOffset, 2)),
            static_cast<uint16_t>(sim::ReadRegister(card, kMem, base + sim::kDutyLowOffset, 2)),
            static_cast<uint16_t>(sim::ReadRegister(card, kMem, base + sim::kDutyHighOffset, 2))};
}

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

const LineCase kLineCases[sim::kLineCount] = {
    {"A0 125 MHz, 100.00%", {1, 0, 1, 0, 1}},
    {"A1 41.667 MHz, 66.67%", {3, 1, 2, 1, 2}},
    {"A2 12.5 MHz, 30.00%", {10, 7, 3, 7, 3}},
    {"A3 7.812 MHz rounded to even", {16, 8, 8, 8, 8}},
    {"A4 3.13% rounded away from zero", {32, 31, 1, 31, 1}},
    {"A5 exactly 1 MHz", {125, 100, 25, 100, 25}},
    {"A6 992.063 KHz", {126, 84, 42, 84, 42}},
    {"A7 976.562 KHz rounded to even", {128, 96, 32, 96, 32}},
    {"B0 1000us both", {250, 125, 125, 125, 125}},
    {"B1 1000us low, 1ms high", {251, 125, 126, 125, 126}},
    {"B2 2ms both", {376, 188, 188, 188, 188}},
    {"B3 100 KHz 10.00%", {1250, 1125, 125, 1125, 125}},
    {"B4 10 KHz 70.00%", {12500, 3750, 8750, 3750, 8750}},
    {"B5 one tick low shows 100.00%", {40000, 1, 39999, 1, 39999}},
    {"B6 2.5 KHz 24.69%", {50000, 37655, 12345, 37655, 12345}},
    {"B7 one tick high shows 0.00%", {65535, 65534, 1, 65534, 1}},
    {"C0 exactly 1 KHz, high saturated", {125000, 31250, 65535, 15625, 46875}},
    {"C1 1000 Hz below the KHz threshold", {125001, 62501, 62500, 31250, 31250}},
    {"C2 312 Hz rounded to even", {400000, 65535, 65535, 37500, 12500}},
    {"C3 50 Hz", {2500000, 65535, 65535, 35156, 3906}},
    {"C4 1 Hz", {125000000, 65535, 65535, 40690, 20345}},
    {"C5 0 Hz at the longest period", {0xFFFFFFFF, 65535, 65535, 32767, 32768}},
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

TEST(SimSignals, MeasureSaturatesAndScales) {
    struct Case {
        const char* name;
        sim::LineSignal signal;
        MeasurementBlock block;
    };
    const Case cases[] = {
        {"period fits 16 bits, no scaling",
         {0xFFFF, 0x8000},
         {0xFFFF, 0x7FFF, 0x8000, 0x7FFF, 0x8000}},
        {"one bit over 16 bits halves A and B",
         {0x10000, 0x8000},
         {0x10000, 0x8000, 0x8000, 0x4000, 0x4000}},
        {"high longer than the period is all high", {10, 20}, {10, 0, 10, 0, 10}},
        {"held low", {0, 0}, {0, 0, 0, 0xFFFF, 0}},
        {"held high", {0, 7}, {0, 0, 0, 0, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(sim::Measure(c.signal)), Describe(c.block));
    }
}

TEST(SimCard, IsNamedAndIdentifiedByItsNumber) {
    const auto card0 = MakeCard(0);
    const auto card15 = MakeCard(15);
    EXPECT_STREQ(card0->name, "Brenlow simulated card 0");
    EXPECT_EQ(card0->ident, 0x0C60u);
    EXPECT_STREQ(card15->name, "Brenlow simulated card 15");
    EXPECT_EQ(card15->ident, 0x0C6Fu);
}

TEST(SimCard, StartsWithAnEmptyIoSpace) {
    const auto card = MakeCard(0);
    for (const uint32_t word : card->io) {
        ASSERT_EQ(word, 0u);
    }
}

TEST(SimCard, ReadsBackEveryWidthLittleEndian) {
    const auto card = MakeCard(0);
    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4000, 4, 0x11223344), 0);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4000, 1), 0x44u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4003, 1), 0x11u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4000, 2), 0x3344u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4001, 2), 0x2233u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4002, 2), 0x1122u);

    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4001, 1, 0xAB), 0);
    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4002, 2, 0xCDEF), 0);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4000, 4), 0xCDEFAB44u);
}

TEST(SimCard, WritesOnlyTheLowBytesOfTheWidth) {
    const auto card = MakeCard(0);
    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4000, 4, 0), 0);
    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4000, 1, 0x1234), 0);
    ASSERT_EQ(sim::WriteRegister(*card, kMem, 0x4002, 2, 0xFFFF5678), 0);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4000, 4), 0x56780034u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x4004, 1), 0u);
}

TEST(SimCard, SpacesAreSeparate) {
    const auto card = MakeCard(0);
    ASSERT_EQ(sim::WriteRegister(*card, kIo, 3, 1, 0x80), 0);
    ASSERT_EQ(sim::WriteRegister(*card, kIo, 0x11C, 4, 0xDEADBEEF), 0);
    EXPECT_EQ(sim::ReadRegister(*card, kIo, 3, 1), 0x80u);
    EXPECT_EQ(sim::ReadRegister(*card, kIo, 0x11C, 4), 0xDEADBEEFu);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 3, 1), 0u);
    EXPECT_EQ(sim::ReadRegister(*card, kMem, 0x11C, 4), 1u) << "line 0's period, untouched";
}

TEST(SimCard, AccessesReachingPastTheSpaceFail) {
    struct Case {
        const char* name;
        uint32_t offset;
        unsigned width;
        bool inRange;
    };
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
        for (uint32_t at = 0xFFF0; at < 0x10000; at += 4) {
            ASSERT_EQ(sim::WriteRegister(*card, kMem, at, 4, 0xA5A5A5A5), 0);
        }
        const uint16_t status = sim::WriteRegister(*card, kMem, c.offset, c.width, 0x01020304);
        const uint32_t read = sim::ReadRegister(*card, kMem, c.offset, c.width);
        if (c.inRange) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read, 0x01020304u & (c.width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.width)) - 1));
        } else {
            EXPECT_EQ(status, sim::kStatusOutOfRange);
            EXPECT_EQ(read, 0u);
            for (uint32_t at = 0xFFF0; at < 0x10000; ++at) {
                ASSERT_EQ(sim::ReadRegister(*card, kMem, at, 1), 0xA5u)
                    << "nothing written at " << at;
            }
        }
    }
}

} // namespace
