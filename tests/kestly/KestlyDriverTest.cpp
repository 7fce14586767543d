// The simulated libkestly.so.1 through its C interface, with its default
// settings and cards private to the process: two cards. The driver keeps its
// state for the whole process, so every test starts by putting both cards
// back into memory space with their pulse output off, and restores what it
// changes in the measurement blocks.
#include "kestly/kestly.h"

#include "kestly/SimCard.h"
#include "kestly/SimPulseOutput.h"
#include "kestly/SimSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

class KestlyDriver : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetNumCards(), 2);
        for (int32_t card = 0; card < 2; ++card) {
            ASSERT_EQ(RelChangeMapping(card, false), 0);
            ASSERT_EQ(RelOutPortL(card, sim::kEnableOffset, 0), 0);
        }
    }
};

TEST_F(KestlyDriver, HasTwoSimulatedCards) {
    struct Case {
        int32_t card;
        const char* name;
        uint32_t ident;
    };
    const Case cases[] = {
        {0, "Brenlow simulated card 0", 0x0C60},
        {1, "Brenlow simulated card 1", 0x0C61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t ident = 0;
        void* base = &ident;
        uint32_t size = 256;
        char name[256];
        std::memset(name, 'x', sizeof name);
        errno = 0;
        ASSERT_NE(QueryCardInfo(c.card, &ident, &base, &size, name), 0);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(ident, c.ident);
        EXPECT_EQ(base, nullptr);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(size, std::strlen(c.name) + 1);
    }
}

TEST_F(KestlyDriver, NameIsCutToTheCapacityAndStillTerminated) {
    struct Case {
        const char* name;
        uint32_t capacity;
        const char* text;
        uint32_t size;
    };
    const Case cases[] = {
        {"capacity 8", 8, "Brenlow", 8},
        {"capacity 1", 1, "", 1},
        {"capacity of the name exactly", 25, "Brenlow simulated card 0", 25},
        {"capacity one short", 24, "Brenlow simulated card ", 24},
    };
    constexpr char kCanary = '\x5A';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::memset(buffer, kCanary, sizeof buffer);
        uint32_t ident = 0;
        uint32_t size = c.capacity;
        ASSERT_NE(QueryCardInfo(0, &ident, nullptr, &size, buffer), 0);
        EXPECT_EQ(size, c.size);
        EXPECT_STREQ(buffer, c.text);
        for (std::size_t i = c.capacity; i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], kCanary) << "written past the capacity at " << i;
        }
    }
}

TEST_F(KestlyDriver, CapacityZeroWritesNothing) {
    char canary = '\x5A';
    uint32_t ident = 0;
    uint32_t size = 0;
    ASSERT_NE(QueryCardInfo(1, &ident, nullptr, &size, &canary), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(canary, '\x5A');
    EXPECT_EQ(ident, 0x0C61u);

    size = 0;
    EXPECT_NE(QueryCardInfo(1, &ident, nullptr, &size, nullptr), 0);
    EXPECT_EQ(size, 0u);
}

TEST_F(KestlyDriver, NullArgumentsFailWithEinval) {
    uint32_t ident = 0;
    uint32_t size = 256;
    char name[256];
    struct Case {
        const char* name;
        uint32_t* ident;
        uint32_t* size;
        char* buffer;
    };
    const Case cases[] = {
        {"no ident", nullptr, &size, name},
        {"no name size", &ident, nullptr, name},
        {"no name with a capacity", &ident, &size, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_EQ(QueryCardInfo(0, c.ident, nullptr, c.size, c.buffer), 0);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(size, 256u);
    }
}

TEST_F(KestlyDriver, CardNumbersThatNameNoCard) {
    for (const int32_t card : {-1, 2, 3, 15, 16, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE("card " + std::to_string(card));
        uint32_t ident = 0x1234;
        uint32_t size = 256;
        char name[256] = "untouched";
        errno = 0;
        EXPECT_EQ(QueryCardInfo(card, &ident, nullptr, &size, name), 0);
        EXPECT_EQ(errno, ENODEV);
        EXPECT_EQ(ident, 0x1234u);
        EXPECT_EQ(size, 256u);
        EXPECT_STREQ(name, "untouched");

        EXPECT_EQ(RelChangeMapping(card, true), sim::kStatusNoCard);
        EXPECT_EQ(RelChangeMapping(card, false), sim::kStatusNoCard);
        EXPECT_EQ(RelInPortB(card, 0x11C), 0);
        EXPECT_EQ(RelInPort(card, 0x11C), 0);
        EXPECT_EQ(RelInPortL(card, 0x11C), 0u);
        EXPECT_EQ(RelOutPortB(card, 0x4000, 1), sim::kStatusNoCard);
        EXPECT_EQ(RelOutPort(card, 0x4000, 1), sim::kStatusNoCard);
        EXPECT_EQ(RelOutPortL(card, 0x4000, 1), sim::kStatusNoCard);
    }
}

TEST_F(KestlyDriver, ReadsBackAtEveryWidthLittleEndianInBothSpaces) {
    for (const bool io : {false, true}) {
        SCOPED_TRACE(io ? "I/O space" : "memory space");
        ASSERT_EQ(RelChangeMapping(0, io), 0);
        ASSERT_EQ(RelOutPortL(0, 0x4000, 0x11223344), 0);
        EXPECT_EQ(RelInPortB(0, 0x4000), 0x44);
        EXPECT_EQ(RelInPortB(0, 0x4001), 0x33);
        EXPECT_EQ(RelInPortB(0, 0x4003), 0x11);
        EXPECT_EQ(RelInPort(0, 0x4000), 0x3344);
        EXPECT_EQ(RelInPort(0, 0x4001), 0x2233);
        EXPECT_EQ(RelInPort(0, 0x4002), 0x1122);
        EXPECT_EQ(RelInPortL(0, 0x4000), 0x11223344u);

        ASSERT_EQ(RelOutPortB(0, 0x4001, 0xAB), 0);
        ASSERT_EQ(RelOutPort(0, 0x4002, 0xCDEF), 0);
        EXPECT_EQ(RelInPortL(0, 0x4000), 0xCDEFAB44u);
        EXPECT_EQ(RelInPortL(0, 0x3FFE), 0xAB440000u);
    }
}

TEST_F(KestlyDriver, IoSpaceWritesDoNotShowInMemorySpace) {
    ASSERT_EQ(RelChangeMapping(0, false), 0);
    ASSERT_EQ(RelOutPortL(0, 0x5000, 0), 0);
    ASSERT_EQ(RelChangeMapping(0, true), 0);
    ASSERT_EQ(RelOutPortL(0, 0x5000, 0xCAFEF00D), 0);
    ASSERT_EQ(RelChangeMapping(0, false), 0);
    EXPECT_EQ(RelInPortL(0, 0x5000), 0u);
    EXPECT_EQ(RelInPortL(0, 0x11C), 2u) << "line 0's period";
    ASSERT_EQ(RelChangeMapping(0, true), 0);
    EXPECT_EQ(RelInPortL(0, 0x5000), 0xCAFEF00Du);
}

TEST_F(KestlyDriver, CardsHaveTheirOwnRegistersAndSpaces) {
    ASSERT_EQ(RelOutPortL(1, 0x6000, 0), 0);
    ASSERT_EQ(RelOutPortL(0, 0x6000, 0x12345678), 0);
    EXPECT_EQ(RelInPortL(1, 0x6000), 0u);

    ASSERT_EQ(RelChangeMapping(0, true), 0);
    EXPECT_EQ(RelInPortL(1, 0x6000), 0u) << "card 1 is still in memory space";
    EXPECT_EQ(RelInPortL(1, 0x11C), 3u) << "card 1's line 0 shows signal 1";
}

TEST_F(KestlyDriver, OffsetsPastTheSpaceReadZeroAndFailWrites) {
    EXPECT_EQ(RelOutPortL(0, 0xFFFC, 0xA1B2C3D4), 0);
    EXPECT_EQ(RelInPortL(0, 0xFFFC), 0xA1B2C3D4u);
    EXPECT_EQ(RelInPort(0, 0xFFFE), 0xA1B2);
    EXPECT_EQ(RelInPortB(0, 0xFFFF), 0xA1);

    EXPECT_EQ(RelInPort(0, 0xFFFF), 0);
    EXPECT_EQ(RelInPortL(0, 0xFFFD), 0u);
    EXPECT_EQ(RelInPortB(0, 0x10000), 0);
    EXPECT_EQ(RelOutPortB(0, 0x10000, 1), sim::kStatusOutOfRange);
    EXPECT_EQ(RelOutPort(0, 0xFFFF, 1), sim::kStatusOutOfRange);
    EXPECT_EQ(RelOutPortL(0, 0xFFFD, 1), sim::kStatusOutOfRange);
    EXPECT_EQ(RelInPortL(0, 0xFFFC), 0xA1B2C3D4u) << "the failed writes changed nothing";
}

// The five registers of a line's measurement block, read as a tool reads them.
void ExpectBlock(int32_t card, int line, uint32_t period, uint16_t low, uint16_t high,
                 uint16_t dutyLow, uint16_t dutyHigh) {
    const uint32_t base = sim::blockBase(line);
    EXPECT_EQ(RelInPortL(card, base + 0x1C), period);
    EXPECT_EQ(RelInPort(card, base + 0x20), low);
    EXPECT_EQ(RelInPort(card, base + 0x24), high);
    EXPECT_EQ(RelInPort(card, base + 0x30), dutyLow);
    EXPECT_EQ(RelInPort(card, base + 0x34), dutyHigh);
}

TEST_F(KestlyDriver, MeasurementBlocksHoldTheLineCounts) {
    struct Case {
        const char* name;
        int32_t card;
        int line;
        uint32_t period;
        uint16_t low, high, dutyLow, dutyHigh;
    };
    const Case cases[] = {
        {"card 0 A3, 7.812 MHz", 0, 3, 16, 0, 0, 8, 8},
        {"card 0 C1, 1000us and 1ms", 0, 17, 251000, 125, 126, 31250, 31500},
        {"card 0 B5, 0.00%", 0, 13, 65535, 65, 0, 65534, 1},
        {"card 0 C5, 0 Hz", 0, 21, 1250000000, 0xFFFF, 0xFFFF, 19073, 19073},
        {"card 0 C6, no signal", 0, 22, 0, 0, 0, 0xFFFF, 0},
        {"card 1 A0 shows signal 1", 1, 0, 3, 0, 0, 1, 2},
        {"card 1 C7 shows signal 0", 1, 23, 2, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBlock(c.card, c.line, c.period, c.low, c.high, c.dutyLow, c.dutyHigh);
    }
}

TEST_F(KestlyDriver, MeasurementRegistersTakeConsoleWrites) {
    const uint32_t offset = sim::blockBase(0) + 0x1C;
    const uint32_t before = RelInPortL(1, offset);
    ASSERT_EQ(RelOutPortL(1, offset, 125000), 0);
    EXPECT_EQ(RelInPortL(1, offset), 125000u);
    EXPECT_EQ(RelInPortL(0, offset), 2u) << "card 0 keeps its own";
    ASSERT_EQ(RelOutPortL(1, offset, before), 0);
}

TEST_F(KestlyDriver, MotorControlRegistersStoreTheirWrites) {
    ASSERT_EQ(RelChangeMapping(0, true), 0);
    ASSERT_EQ(RelOutPortB(0, 3, 0x80), 0);
    ASSERT_EQ(RelChangeMapping(0, false), 0);
    struct Case {
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {{0x1500, 0}, {0x1700, 0}, {0x64, 1250}, {0x68, 0xFFFFFFFF}, {0x60, 0x7C}};
    for (const auto& c : cases) {
        ASSERT_EQ(RelOutPortL(0, c.offset, 0xA5A5A5A5), 0);
        ASSERT_EQ(RelOutPortL(0, c.offset, c.value), 0);
    }
    for (const auto& c : cases) {
        EXPECT_EQ(RelInPortL(0, c.offset), c.value) << "offset " << std::hex << c.offset;
    }
    ASSERT_EQ(RelChangeMapping(0, true), 0);
    EXPECT_EQ(RelInPortB(0, 3), 0x80);
}

// Ostrine's writes of one "Update Motor Control", as the card sees them.
void UpdateMotorControl(int32_t card, uint32_t enable, uint32_t period) {
    ASSERT_EQ(RelChangeMapping(card, true), 0);
    ASSERT_EQ(RelOutPortB(card, 3, 0x80), 0);
    ASSERT_EQ(RelChangeMapping(card, false), 0);
    ASSERT_EQ(RelOutPortL(card, (enable & 0x0F) == 0x0C ? 0x1700 : 0x1500, 0), 0);
    ASSERT_EQ(RelOutPortL(card, 0x64, period), 0);
    ASSERT_EQ(RelOutPortL(card, 0x68, 0), 0);
    ASSERT_EQ(RelOutPortL(card, 0x60, enable), 0);
}

TEST_F(KestlyDriver, MotorControlUpdateShowsOnTheLinesOfItsPair) {
    struct Case {
        const char* name;
        int32_t card;
        uint32_t enable;
        int line;
        uint32_t period;
        uint16_t low, high, dutyLow, dutyHigh;
    };
    const Case cases[] = {
        {"C4 at Ostrine's starting settings: 100 KHz", 0, 0x0B, 20, 1250, 0, 0, 625, 625},
        {"C5 low without Direction", 0, 0x0B, 21, 0, 0, 0, 0xFFFF, 0},
        {"C5 high with Direction", 0, 0x4B, 21, 0, 0, 0, 0, 0xFFFF},
        {"C6 on card 1", 1, 0x7C, 22, 1250, 0, 0, 625, 625},
        {"C7 high with every box", 1, 0x7C, 23, 0, 0, 0, 0, 0xFFFF},
        {"C6 keeps card 0's own signal while C4 & C5 pulse", 0, 0x0B, 22, 0, 0, 0, 0xFFFF, 0},
        {"C4 back to card 1's own signal when nothing is enabled", 1, 0x00, 20, 1250000000, 0xFFFF,
         0xFFFF, 19073, 19073},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateMotorControl(c.card, c.enable, 1250);
        ExpectBlock(c.card, c.line, c.period, c.low, c.high, c.dutyLow, c.dutyHigh);
        ASSERT_EQ(RelChangeMapping(c.card, true), 0);
        EXPECT_EQ(RelInPortB(c.card, 3), 0x80) << "the port configuration is kept";
        ASSERT_EQ(RelChangeMapping(c.card, false), 0);
        ASSERT_EQ(RelOutPortL(c.card, sim::kEnableOffset, 0), 0);
    }
}

// What a count says of a time, in nanoseconds: every counter counts whole
// ticks, so the time lies in [count, count + 1) ticks, and a saturated
// counter only gives a lower bound.
struct Span {
    uint64_t from;
    uint64_t to; // exclusive
};

Span FromCount(uint64_t count, uint64_t tickNs, uint64_t saturated) {
    return {count * tickNs, count == saturated ? UINT64_MAX : (count + 1) * tickNs};
}

Span Sum(Span a, Span b) {
    return {a.from + b.from, a.to == UINT64_MAX || b.to == UINT64_MAX ? UINT64_MAX : a.to + b.to};
}

bool Overlap(Span a, Span b) {
    return a.from < b.to && b.from < a.to;
}

std::string Text(Span s) {
    return "[" + std::to_string(s.from) + ", " +
           (s.to == UINT64_MAX ? std::string("...") : std::to_string(s.to)) + ") ns";
}

// Checks that the five counts of a line describe one signal within the
// counters' resolution: the period against the low plus the high time, and
// the duty counts (the low and high time in a coarser tick) against both.
void ExpectOneSignal(int32_t card, int line) {
    const uint32_t base = sim::blockBase(line);
    const uint32_t p = RelInPortL(card, base + sim::kPeriodOffset);
    const uint16_t l = RelInPort(card, base + sim::kLowOffset);
    const uint16_t h = RelInPort(card, base + sim::kHighOffset);
    const uint16_t a = RelInPort(card, base + sim::kDutyLowOffset);
    const uint16_t b = RelInPort(card, base + sim::kDutyHighOffset);
    SCOPED_TRACE("P=" + std::to_string(p) + " L=" + std::to_string(l) + " H=" + std::to_string(h) +
                 " A=" + std::to_string(a) + " B=" + std::to_string(b));
    if (p == 0) {
        EXPECT_EQ(l, 0) << "a line that does not toggle has no pulses";
        EXPECT_EQ(h, 0);
        EXPECT_TRUE((a == 0xFFFF && b == 0) || (a == 0 && b == 0xFFFF)) << "held low or high";
        return;
    }
    const Span period = FromCount(p, sim::kPeriodTickNs, 0xFFFFFFFF);
    const Span low = FromCount(l, sim::kPulseTickNs, 0xFFFF);
    const Span high = FromCount(h, sim::kPulseTickNs, 0xFFFF);
    EXPECT_TRUE(Overlap(period, Sum(low, high)))
        << "period " << Text(period) << ", low + high " << Text(Sum(low, high));

    unsigned shift = 0;
    while ((p >> shift) > 0xFFFF) {
        ++shift;
    }
    const uint64_t dutyTick = sim::kPeriodTickNs << shift;
    const Span dutyLow = FromCount(a, dutyTick, UINT64_MAX);
    const Span dutyHigh = FromCount(b, dutyTick, UINT64_MAX);
    EXPECT_GT(a + b, 0) << "a toggling line has a duty cycle";
    EXPECT_TRUE(Overlap(period, Sum(dutyLow, dutyHigh)))
        << "period " << Text(period) << ", duty counts " << Text(Sum(dutyLow, dutyHigh));
    EXPECT_TRUE(Overlap(low, dutyLow)) << "low " << Text(low) << ", A " << Text(dutyLow);
    EXPECT_TRUE(Overlap(high, dutyHigh)) << "high " << Text(high) << ", B " << Text(dutyHigh);
}

TEST_F(KestlyDriver, EveryLineOfCardZeroDescribesOneSignal) {
    for (int line = 0; line < sim::kLineCount; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        ExpectOneSignal(0, line);
    }
}

TEST_F(KestlyDriver, ThePulseOutputDescribesOneSignal) {
    for (const uint32_t period : {1u, 3u, 125u, 1250u, 12500u, 65535u, 0xFFFFFFFFu}) {
        for (const uint32_t enable : {0x0Bu, 0x4Cu}) {
            SCOPED_TRACE("period " + std::to_string(period) + ", enable " + std::to_string(enable));
            UpdateMotorControl(0, enable, period);
            const int pulseLine = enable == 0x0B ? 20 : 22;
            ExpectOneSignal(0, pulseLine);
            ExpectOneSignal(0, pulseLine + 1);
        }
    }
}

} // namespace

// Every entry point of the library reads what the card model reads, at every
// offset of both spaces, with the pulse output on: whole registers, bytes
// inside them, accesses across two words and past the end.
TEST_F(KestlyDriver, ReadsEveryWidthAtEveryOffsetAsTheCardModel) {
    constexpr int32_t kCard = 1;
    auto model = std::make_unique<sim::SimCard>();
    sim::initCard(*model, kCard);
    // Both the library's card and the model get the same writes.
    const auto write = [&](bool io, uint32_t offset, uint32_t value) {
        ASSERT_EQ(RelChangeMapping(kCard, io), 0);
        ASSERT_EQ(RelOutPortL(kCard, offset, value), 0);
        ASSERT_EQ(
            sim::writeRegister(*model, io ? sim::Space::Io : sim::Space::Memory, offset, 4, value),
            0);
    };
    std::mt19937 random(11);
    for (uint32_t offset = 0; offset < sim::kSpaceSize; offset += 4) {
        write(true, offset, static_cast<uint32_t>(random()));
        if (offset >= 0x2000) {
            write(false, offset, static_cast<uint32_t>(random()));
        }
    }
    write(false, sim::kPeriodCountOffset, 1250);
    write(false, sim::kEnableOffset, sim::kPairC4C5 | sim::kDirectionBit);

    for (const bool io : {false, true}) {
        ASSERT_EQ(RelChangeMapping(kCard, io), 0);
        const sim::Space space = io ? sim::Space::Io : sim::Space::Memory;
        SCOPED_TRACE(io ? "I/O space" : "memory space");
        for (uint32_t offset = 0; offset < sim::kSpaceSize + 4; ++offset) {
            ASSERT_EQ(RelInPortB(kCard, offset), sim::readRegister(*model, space, offset, 1))
                << "8 bits at 0x" << std::hex << offset;
            ASSERT_EQ(RelInPort(kCard, offset), sim::readRegister(*model, space, offset, 2))
                << "16 bits at 0x" << std::hex << offset;
            ASSERT_EQ(RelInPortL(kCard, offset), sim::readRegister(*model, space, offset, 4))
                << "32 bits at 0x" << std::hex << offset;
        }
        EXPECT_EQ(RelInPortL(kCard, 0xFFFFFFFF), 0u);
    }

    for (uint32_t offset = 0; offset < sim::kSpaceSize; offset += 4) {
        write(true, offset, 0);
        if (offset >= 0x2000) {
            write(false, offset, 0);
        }
    }
    write(false, sim::kPeriodCountOffset, 0);
}

// The driver reads its settings at its first call: clear any the shell has set,
// so the tests see the defaults however they are run, on cards of their own.
int main(int argc, char** argv) {
    for (const char* name : {"KESTLY_SIM_CARDS", "KESTLY_SIM_FAIL_QUERY", "KESTLY_SIM_WRITE_STATUS",
                             "KESTLY_SIM_MAPPING_STATUS", "KESTLY_SIM_FAIL_COUNT"}) {
        unsetenv(name);
    }
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
