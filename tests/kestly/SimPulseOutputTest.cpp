// The motor-control pulse output as the lines show it: which lines an enable
// word drives, the counts they report, and how those reads sit on top of the
// stored measurement blocks.
#include "kestly/SimPulseOutput.h"
#include "kestly/SimCard.h"
#include "kestly/SimSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using sim::MeasurementBlock;

constexpr sim::Space kMem = sim::Space::Memory;
constexpr sim::Space kIo = sim::Space::Io;

// Members run period, low, high, dutyLow, dutyHigh. A line without edges has period 0 and both
// pulse counts 0; only the duty pair tells its level, with the whole 0xFFFF on the low or on the
// high side.
constexpr MeasurementBlock kHeldLow{0, 0, 0, 0xFFFF, 0};
constexpr MeasurementBlock kHeldHigh{0, 0, 0, 0, 0xFFFF};
// 1250 ticks of 8 ns, half high: halves of 5 µs, too short for the 8 µs
// pulse counters. 50.00%, 100 KHz, 0µs, 0µs in Vantrel.
constexpr MeasurementBlock k100KHz{1250, 0, 0, 625, 625};

// Both sides of a comparison go through this text, so a failure prints all five numbers. An empty
// optional becomes "not driven" and so never equals a held-low block, which prints as P=0 L=0 H=0
// A=65535 B=0.
std::string Describe(const std::optional<MeasurementBlock>& b) {
    if (!b) {
        return "not driven";
    }
    return "P=" + std::to_string(b->period) + " L=" + std::to_string(b->low) +
           " H=" + std::to_string(b->high) + " A=" + std::to_string(b->dutyLow) +
           " B=" + std::to_string(b->dutyHigh);
}

TEST(DrivenBlock, EnableWordSelectsThePairAndDirection) {
    struct Case {
        const char* name;
        uint32_t enable;
        uint32_t period;
        // Lines 20, 21, 22, 23; nothing = the line shows its own signal.
        std::optional<MeasurementBlock> lines[4];
    };
    const std::optional<MeasurementBlock> own;
    // The low half is the period divided by 2, rounded down: 3 gives 1 low and 2 high. A pulse
    // count is a half divided by 1000 ticks (8 µs): 32767 / 1000 = 32. For 0xFFFFFFFF the quotient
    // 2147483 is capped at 0xFFFF, and both halves are shifted right by 16 to fit, which leaves
    // 32767 and 32768.
    const Case cases[] = {
        {"C4 & C5 at Ostrine's starting settings (0x0B)",
         0x0B,
         1250,
         {k100KHz, kHeldLow, own, own}},
        {"C4 & C5 with Direction (0x4B)", 0x4B, 1250, {k100KHz, kHeldHigh, own, own}},
        {"C4 & C5 with Select and CTRL only (0x3B)", 0x3B, 1250, {k100KHz, kHeldLow, own, own}},
        {"C6 & C7 (0x0C)", 0x0C, 1250, {own, own, k100KHz, kHeldLow}},
        {"C6 & C7 with every box (0x7C)", 0x7C, 1250, {own, own, k100KHz, kHeldHigh}},
        {"nothing enabled (0x00)", 0x00, 1250, {own, own, own, own}},
        {"Direction alone drives nothing (0x40)", 0x40, 1250, {own, own, own, own}},
        {"low bits 0x0A select no pair", 0x0A, 1250, {own, own, own, own}},
        {"low bits 0x0D select no pair", 0x0D, 1250, {own, own, own, own}},
        {"0xB0: the pair code outside the low bits", 0xB0, 1250, {own, own, own, own}},
        {"bits above the low byte ignored (0xFFFFFF0B)",
         0xFFFFFF0B,
         1250,
         {k100KHz, kHeldLow, own, own}},
        {"period 0 leaves the pulse line without signal", 0x0B, 0, {kHeldLow, kHeldLow, own, own}},
        {"period 1: 125 MHz, the odd tick high", 0x0C, 1, {own, own, {{1, 0, 0, 0, 1}}, kHeldLow}},
        {"period 3: 41.667 MHz", 0x0B, 3, {{{3, 0, 0, 1, 2}}, kHeldLow, own, own}},
        {"period 65535, the slowest Ostrine sets",
         0x0B,
         65535,
         {{{65535, 32, 32, 32767, 32768}}, kHeldLow, own, own}},
        {"32-bit period from the console: counts saturate, duty scaled",
         0x0B,
         0xFFFFFFFF,
         {{{0xFFFFFFFF, 0xFFFF, 0xFFFF, 32767, 32768}}, kHeldLow, own, own}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Describe(sim::drivenBlock(c.enable, c.period, 20 + i)), Describe(c.lines[i]))
                << "line " << 20 + i;
        }
        for (const int other : {0, 19, 24}) {
            EXPECT_EQ(sim::drivenBlock(c.enable, c.period, other), std::nullopt)
                << "line " << other;
        }
    }
}

// The card as plain C++, with the stored blocks underneath the output.
class PulseOutputOnCard : public testing::Test {
protected:
    void SetUp() override { sim::initCard(*cardState, 0); }

    void Program(uint32_t enable, uint32_t period) {
        ASSERT_EQ(sim::writeRegister(*cardState, kMem, sim::kPeriodCountOffset, 4, period), 0);
        ASSERT_EQ(sim::writeRegister(*cardState, kMem, sim::kEnableOffset, 4, enable), 0);
    }

    // Goes through readRegister field by field, so the result is what a reader of the card sees,
    // with a driven block laid over the stored one.
    MeasurementBlock Read(int line) const {
        const uint32_t base = sim::blockBase(line);
        const auto read16 = [&](uint32_t offset) {
            return static_cast<uint16_t>(sim::readRegister(*cardState, kMem, base + offset, 2));
        };
        return {sim::readRegister(*cardState, kMem, base + sim::kPeriodOffset, 4),
                read16(sim::kLowOffset), read16(sim::kHighOffset), read16(sim::kDutyLowOffset),
                read16(sim::kDutyHighOffset)};
    }

    // What card 0 shows on a line of its own.
    static MeasurementBlock Own(int line) {
        // Computed from the signal table instead of the registers, so the expected value stays the
        // same whatever the enable word does.
        return sim::measure(sim::kLineSignals[static_cast<std::size_t>(line)]);
    }

    std::unique_ptr<sim::SimCard> cardState = std::make_unique<sim::SimCard>();
};

TEST_F(PulseOutputOnCard, LinesFollowTheEnableWord) {
    struct Case {
        const char* name;
        uint32_t enable;
        MeasurementBlock lines[4]; // 20 .. 23
    };
    const Case cases[] = {
        {"0x0B: 100 KHz on C4, C5 low", 0x0B, {k100KHz, kHeldLow, Own(22), Own(23)}},
        {"0x4B: C5 high", 0x4B, {k100KHz, kHeldHigh, Own(22), Own(23)}},
        {"0x0C: 100 KHz on C6, C7 low", 0x0C, {Own(20), Own(21), k100KHz, kHeldLow}},
        {"0x4C: C7 high", 0x4C, {Own(20), Own(21), k100KHz, kHeldHigh}},
        {"0x00: every line its own signal", 0x00, {Own(20), Own(21), Own(22), Own(23)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program(c.enable, 1250);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Describe(Read(20 + i)), Describe(c.lines[i])) << "line " << 20 + i;
        }
        EXPECT_EQ(Describe(Read(19)), Describe(Own(19))) << "line 19 is never driven";
    }
}

TEST_F(PulseOutputOnCard, PeriodChangesShowAtOnce) {
    Program(0x0B, 1250);
    ASSERT_EQ(Read(20).period, 1250u);
    // Only the period is written; the enable word stays as it was. 125 ticks split into 62 low and
    // 63 high, both below the 1000 ticks of one pulse count.
    ASSERT_EQ(sim::writeRegister(*cardState, kMem, sim::kPeriodCountOffset, 4, 125), 0);
    EXPECT_EQ(Describe(Read(20)), Describe(MeasurementBlock{125, 0, 0, 62, 63}));
}

TEST_F(PulseOutputOnCard, StoredBlocksComeBackWhenTheOutputLetsGo) {
    const uint32_t period20 = sim::blockBase(20) + sim::kPeriodOffset;
    ASSERT_EQ(sim::writeRegister(*cardState, kMem, period20, 4, 777), 0);
    EXPECT_EQ(sim::readRegister(*cardState, kMem, period20, 4), 777u)
        << "a console write reads back";

    Program(0x0B, 1250);
    EXPECT_EQ(sim::readRegister(*cardState, kMem, period20, 4), 1250u);
    // The write succeeds while the line is driven, yet it lands in the stored block underneath and
    // stays hidden until the output is switched off.
    ASSERT_EQ(sim::writeRegister(*cardState, kMem, period20, 4, 888), 0);
    EXPECT_EQ(sim::readRegister(*cardState, kMem, period20, 4), 1250u) << "the output wins";

    Program(0x00, 1250);
    EXPECT_EQ(sim::readRegister(*cardState, kMem, period20, 4), 888u) << "the stored write is kept";
    EXPECT_EQ(Describe(Read(21)), Describe(Own(21)));
}

TEST_F(PulseOutputOnCard, PartialReadsSeeTheDrivenBytes) {
    Program(0x0B, 0x12345678);
    const uint32_t base = sim::blockBase(20);
    struct Case {
        const char* name;
        uint32_t offset;
        unsigned width;
        uint32_t value;
    };
    // Bytes are little-endian, so 0x12345678 has 0x78 at 0x1C and 0x12 at 0x1F. Its half makes
    // 152709 counts of 1000 ticks, above 65535, so L reads 0xFFFF and a read across 0x1F and 0x20
    // gives 0xFF12. B is 0x091A2B3C >> 13 = 0x48D1; the zeros around the fields come from the
    // stored bytes.
    const Case cases[] = {
        {"low half of P", base + 0x1C, 2, 0x5678},
        {"high half of P", base + 0x1E, 2, 0x1234},
        {"top byte of P", base + 0x1F, 1, 0x12},
        {"P's top byte and L's low byte", base + 0x1F, 2, 0xFF12},
        {"32 bits over L and the stored bytes after it", base + 0x20, 4, 0x0000FFFF},
        // Half of 0x12345678 high, shifted right by 13 to bring P into 16 bits.
        {"B at 32 bits", base + 0x34, 4, 0x48D1},
        {"bytes before P are the stored ones", base + 0x18, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim::readRegister(*cardState, kMem, c.offset, c.width), c.value);
    }
}

TEST_F(PulseOutputOnCard, OnlyTheMemorySpaceEnableWordCounts) {
    ASSERT_EQ(sim::writeRegister(*cardState, kIo, sim::kPeriodCountOffset, 4, 1250), 0);
    ASSERT_EQ(sim::writeRegister(*cardState, kIo, sim::kEnableOffset, 4, 0x0B), 0);
    EXPECT_EQ(Describe(Read(20)), Describe(Own(20)));

    Program(0x0B, 1250);
    const uint32_t period20 = sim::blockBase(20) + sim::kPeriodOffset;
    EXPECT_EQ(sim::readRegister(*cardState, kIo, period20, 4), 0u) << "I/O space shows no block";
}

TEST(PulseOutput, DrivesLines20To23OfEveryCard) {
    auto card = std::make_unique<sim::SimCard>();
    // Card 5 shows that the output does not hang on the card number; the fixture above works with
    // card 0 only.
    sim::initCard(*card, 5);
    ASSERT_EQ(sim::writeRegister(*card, kMem, sim::kPeriodCountOffset, 4, 1250), 0);
    ASSERT_EQ(sim::writeRegister(*card, kMem, sim::kEnableOffset, 4, 0x0B), 0);
    EXPECT_EQ(sim::readRegister(*card, kMem, sim::blockBase(20) + sim::kPeriodOffset, 4), 1250u);
}

} // namespace
