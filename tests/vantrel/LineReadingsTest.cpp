#include "LineReadings.h"

#include "CardRegisters.h"
#include "FakeKestly.h"
#include "RowName.h"
#include "ScriptedLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

using namespace vantrel;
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
    EXPECT_EQ(frequencyText(GetParam().period, GetParam().sep), GetParam().expected);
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
    uint16_t low;
    uint16_t high;
    const char* sep;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const DutyCase& c) {
    return os << c.name;
}

class DutyCycleTextTest : public testing::TestWithParam<DutyCase> {};

TEST_P(DutyCycleTextTest, Formats) {
    EXPECT_EQ(dutyCycleText(GetParam().low, GetParam().high, GetParam().sep), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DutyCycleTextTest,
                         testing::Values(DutyCase{"NoHighCountNoReading", 5, 0, ".", "- -"},
                                         DutyCase{"BothZeroNoReading", 0, 0, ".", "- -"},
                                         DutyCase{"AllHighIsHundred", 0, 1, ".", "100.00%"},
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
    EXPECT_EQ(pulseDurationText(GetParam().count), GetParam().expected);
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
        EXPECT_EQ(brenlow::lineBlockBase(row.line), row.base);
        EXPECT_EQ(portLetter(row.line), row.port);
    }
}

TEST(CountToFrequencyTest, OneCountIsEightNanoseconds) {
    EXPECT_EQ(countToFrequency(0), 0.0);
    EXPECT_EQ(countToFrequency(1), 125'000'000.0);
    // Exact at the unit thresholds, so they fall in the upper unit.
    EXPECT_EQ(countToFrequency(125), 1'000'000.0);
    EXPECT_EQ(countToFrequency(125000), 1000.0);
}

// --- Reads -------------------------------------------------------------------

using ReadingsTest = FakeDriverTest;

TEST_F(ReadingsTest, EachReadingReadsItsRegistersInOrder) {
    scriptLine9(31, 1, 126, 125, 126);

    EXPECT_EQ(readDutyCycle(1, 9, "."), "3.13%");
    EXPECT_EQ(readFrequency(1, 9, ","), "992,063 KHz");
    const PulseDurationTexts pulses = readPulseDurations(1, 9);
    EXPECT_EQ(pulses.low, "1000\u00b5s");
    EXPECT_EQ(pulses.high, "1ms");

    EXPECT_EQ(fake::calls(), lineReads(1, kLine9Block, 31, 1, 126, 125, 126));
}

TEST_F(ReadingsTest, NoCardSelectedIsPassedOn) {
    EXPECT_EQ(readDutyCycle(-1, 23, "."), "- -");
    ASSERT_EQ(fake::calls().size(), 2u);
    EXPECT_EQ(fake::calls()[0], (Call{Fn::RelInPort, -1, 0x1830, 0, 0}));
    EXPECT_EQ(fake::calls()[1], (Call{Fn::RelInPort, -1, 0x1834, 0, 0}));
}

TEST_F(ReadingsTest, PeriodIsReadAs32Bits) {
    scriptLine9(0, 0, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(readFrequency(0, 9, "."), "0 Hz");
}

} // namespace
