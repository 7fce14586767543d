#include "LineReadings.h"

#include "FakeKestly.h"
#include "RowName.h"
#include "ScriptedLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using fake::Call;
using fake::Fn;

class FakeDriverTest : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

// --- Texts from counts -------------------------------------------------------

struct FrequencyCase {
    const char* name;
    uint32_t period;
    const char* sep;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const FrequencyCase& c) {
    return os << c.name;
}

class FrequencyTextTest : public testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyTextTest, Formats) {
    EXPECT_EQ(FrequencyText(GetParam().period, GetParam().sep), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyTextTest,
    testing::Values(FrequencyCase{"NoPeriodNoReading", 0, ".", "- -"},
                    FrequencyCase{"OneCountIs125MHz", 1, ".", "125 MHz"},
                    FrequencyCase{"ThreeCountsRoundsToKHz", 3, ".", "41.667 MHz"},
                    FrequencyCase{"HalfKHzRoundsToEven", 16, ".", "7.812 MHz"},
                    FrequencyCase{"ExactlyOneMHzIsMHz", 125, ".", "1 MHz"},
                    FrequencyCase{"JustBelowOneMHzIsKHz", 126, ".", "992.063 KHz"},
                    FrequencyCase{"HalfHzRoundsToEven", 128, ".", "976.562 KHz"},
                    FrequencyCase{"ExactlyOneKHzIsKHz", 125000, ".", "1 KHz"},
                    FrequencyCase{"JustBelowOneKHzStaysHz", 125001, ".", "1000 Hz"},
                    FrequencyCase{"LongestPeriodRoundsToZeroHz", 0xFFFFFFFF, ".", "0 Hz"},
                    FrequencyCase{"HzRoundedWhole", 1000000, ".", "125 Hz"},
                    FrequencyCase{"CommaSeparatorKHz", 126, ",", "992,063 KHz"},
                    FrequencyCase{"CommaSeparatorMHz", 3, ",", "41,667 MHz"},
                    FrequencyCase{"PwmPeriodIs100KHz", 1250, ".", "100 KHz"}),
    rowName<FrequencyCase>);

struct DutyCase {
    const char* name;
    uint16_t a;
    uint16_t b;
    const char* sep;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const DutyCase& c) {
    return os << c.name;
}

class DutyCycleTextTest : public testing::TestWithParam<DutyCase> {};

TEST_P(DutyCycleTextTest, Formats) {
    EXPECT_EQ(DutyCycleText(GetParam().a, GetParam().b, GetParam().sep), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DutyCycleTextTest,
                         testing::Values(DutyCase{"NoBNoReading", 5, 0, ".", "- -"},
                                         DutyCase{"BothZeroNoReading", 0, 0, ".", "- -"},
                                         DutyCase{"AllBIsHundred", 0, 1, ".", "100.00%"},
                                         DutyCase{"HalfRoundsAwayFromZero", 31, 1, ".", "3.13%"},
                                         DutyCase{"TwoThirds", 1, 2, ".", "66.67%"},
                                         DutyCase{"FullScaleSumDoesNotOverflow", 65535, 65535, ".",
                                                  "50.00%"},
                                         DutyCase{"CommaSeparator", 31, 1, ",", "3,13%"}),
                         rowName<DutyCase>);

struct DurationCase {
    const char* name;
    uint16_t count;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const DurationCase& c) {
    return os << c.name;
}

class PulseDurationTextTest : public testing::TestWithParam<DurationCase> {};

TEST_P(PulseDurationTextTest, Formats) {
    EXPECT_EQ(PulseDurationText(GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PulseDurationTextTest,
                         testing::Values(DurationCase{"ZeroIsMicroseconds", 0, "0\u00b5s"},
                                         DurationCase{"OneCountIsEightMicroseconds", 1, "8\u00b5s"},
                                         DurationCase{"Exactly1000StaysMicroseconds", 125,
                                                      "1000\u00b5s"},
                                         DurationCase{"Above1000IsMilliseconds", 126, "1ms"},
                                         DurationCase{"BelowHalfMillisecondRoundsDown", 187, "1ms"},
                                         DurationCase{"MillisecondsHalfRoundsUp", 188, "2ms"},
                                         DurationCase{"LongestCount", 65535, "524ms"}),
                         rowName<DurationCase>);

TEST(LineAddressTest, BlockBaseAndPortPerLine) {
    struct Row {
        int line;
        uint32_t base;
        char port;
    };
    for (const Row row :
         {Row{0, 0x100, 'A'}, Row{7, 0x800, 'A'}, Row{8, 0x900, 'B'}, Row{9, 0xA00, 'B'},
          Row{15, 0x1000, 'B'}, Row{16, 0x1100, 'C'}, Row{23, 0x1800, 'C'}}) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(BitRegisterBase(row.line), row.base);
        EXPECT_EQ(PortLetter(row.line), row.port);
    }
}

TEST(CountToFrequencyTest, OneCountIsEightNanoseconds) {
    EXPECT_EQ(CountToFrequency(0), 0.0);
    EXPECT_EQ(CountToFrequency(1), 125'000'000.0);
    // Exact at the unit thresholds, so they fall in the upper unit.
    EXPECT_EQ(CountToFrequency(125), 1'000'000.0);
    EXPECT_EQ(CountToFrequency(125000), 1000.0);
}

// --- Reads -------------------------------------------------------------------

std::vector<Call> LineReads(int32_t card, uint32_t base, uint16_t a, uint16_t b, uint32_t period,
                            uint16_t low, uint16_t high) {
    return {Call{Fn::RelInPort, card, base + 0x30, 0, a},
            Call{Fn::RelInPort, card, base + 0x34, 0, b},
            Call{Fn::RelInPortL, card, base + 0x1C, 0, period},
            Call{Fn::RelInPort, card, base + 0x20, 0, low},
            Call{Fn::RelInPort, card, base + 0x24, 0, high}};
}

using ReadingsTest = FakeDriverTest;

TEST_F(ReadingsTest, EachReadingReadsItsRegistersInOrder) {
    ScriptLine9(31, 1, 126, 125, 126);

    EXPECT_EQ(ReadDutyCycle(1, 9, "."), "3.13%");
    EXPECT_EQ(ReadFrequency(1, 9, ","), "992,063 KHz");
    const PulseDurationTexts pulses = ReadPulseDurations(1, 9);
    EXPECT_EQ(pulses.low, "1000\u00b5s");
    EXPECT_EQ(pulses.high, "1ms");

    EXPECT_EQ(fake::calls(), LineReads(1, Line9, 31, 1, 126, 125, 126));
}

TEST_F(ReadingsTest, NoCardSelectedIsPassedOn) {
    EXPECT_EQ(ReadDutyCycle(-1, 23, "."), "- -");
    ASSERT_EQ(fake::calls().size(), 2u);
    EXPECT_EQ(fake::calls()[0], (Call{Fn::RelInPort, -1, 0x1830, 0, 0}));
    EXPECT_EQ(fake::calls()[1], (Call{Fn::RelInPort, -1, 0x1834, 0, 0}));
}

TEST_F(ReadingsTest, PeriodIsReadAs32Bits) {
    ScriptLine9(0, 0, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(ReadFrequency(0, 9, "."), "0 Hz");
}

// --- The monitor of one line -------------------------------------------------

class LineMonitorTest : public FakeDriverTest {
protected:
    LineMonitor monitor;
};

constexpr unsigned AllTexts = 0xF;

TEST_F(LineMonitorTest, FirstUpdateReadsInOrderAndReportsEveryText) {
    ScriptLine9(1, 2, 128, 0, 65535);

    EXPECT_EQ(monitor.Update(2, 9, "."), AllTexts);

    EXPECT_EQ(fake::calls(), LineReads(2, Line9, 1, 2, 128, 0, 65535));
    EXPECT_EQ(monitor.Text(LineText::DutyCycle), "66.67%");
    EXPECT_EQ(monitor.Text(LineText::Frequency), "976.562 KHz");
    EXPECT_EQ(monitor.Text(LineText::LoPulse), "0\u00b5s");
    EXPECT_EQ(monitor.Text(LineText::HiPulse), "524ms");
}

TEST_F(LineMonitorTest, FirstUpdateOfAnIdleLineReportsEveryText) {
    EXPECT_EQ(monitor.Update(0, 0, "."), AllTexts);
    EXPECT_EQ(monitor.Text(LineText::DutyCycle), "- -");
    EXPECT_EQ(monitor.Text(LineText::Frequency), "- -");
}

TEST_F(LineMonitorTest, SteadyLineStillReadsButReportsNothing) {
    ScriptLine9(1, 2, 128, 10, 20);
    monitor.Update(0, 9, ".");
    fake::calls().clear();

    EXPECT_EQ(monitor.Update(0, 9, "."), 0u);

    EXPECT_EQ(fake::calls(), LineReads(0, Line9, 1, 2, 128, 10, 20));
    EXPECT_EQ(monitor.Text(LineText::Frequency), "976.562 KHz");
}

TEST_F(LineMonitorTest, EachRegisterChangesOnlyItsText) {
    struct Row {
        const char* name;
        uint32_t offset;
        uint32_t value;
        unsigned expected;
        LineText text;
        const char* shown;
    };
    const Row rows[] = {
        {"DutyA", Line9 + 0x30, 3, LineMonitor::Bit(LineText::DutyCycle), LineText::DutyCycle,
         "40.00%"},
        {"DutyB", Line9 + 0x34, 0, LineMonitor::Bit(LineText::DutyCycle), LineText::DutyCycle,
         "- -"},
        {"Period", Line9 + 0x1C, 125, LineMonitor::Bit(LineText::Frequency), LineText::Frequency,
         "1 MHz"},
        {"LowPulse", Line9 + 0x20, 126, LineMonitor::Bit(LineText::LoPulse), LineText::LoPulse,
         "1ms"},
        {"HighPulse", Line9 + 0x24, 0, LineMonitor::Bit(LineText::HiPulse), LineText::HiPulse,
         "0\u00b5s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        LineMonitor fresh;
        ScriptLine9(1, 2, 128, 10, 20);
        fresh.Update(0, 9, ".");
        fake::script().reads[row.offset] = row.value;

        EXPECT_EQ(fresh.Update(0, 9, "."), row.expected);
        EXPECT_EQ(fresh.Text(row.text), row.shown);
    }
}

TEST_F(LineMonitorTest, CountChangeWithTheSameTextReportsNothing) {
    // 125 Hz and 124.9999 Hz both show as 125 Hz.
    ScriptLine9(1, 1, 1000000, 1, 1);
    monitor.Update(0, 9, ".");
    fake::script().reads[Line9 + 0x1C] = 1000001;

    EXPECT_EQ(monitor.Update(0, 9, "."), 0u);
    EXPECT_EQ(monitor.Text(LineText::Frequency), "125 Hz");
}

TEST_F(LineMonitorTest, NewSeparatorRemakesOnlyTextsWithDecimals) {
    ScriptLine9(31, 1, 126, 126, 1);
    monitor.Update(0, 9, ".");

    EXPECT_EQ(monitor.Update(0, 9, ","),
              LineMonitor::Bit(LineText::DutyCycle) | LineMonitor::Bit(LineText::Frequency));
    EXPECT_EQ(monitor.Text(LineText::DutyCycle), "3,13%");
    EXPECT_EQ(monitor.Text(LineText::Frequency), "992,063 KHz");
    EXPECT_EQ(monitor.Text(LineText::LoPulse), "1ms");
}

TEST_F(LineMonitorTest, CardChangeIsJustNewCounts) {
    fake::script().answer = [](const Call& call) -> uint32_t {
        return call.card == 1 && call.offset == Line9 + 0x34 ? 1 : 0;
    };
    monitor.Update(0, 9, ".");

    EXPECT_EQ(monitor.Update(1, 9, "."), LineMonitor::Bit(LineText::DutyCycle));
    EXPECT_EQ(monitor.Text(LineText::DutyCycle), "100.00%");
}

} // namespace
