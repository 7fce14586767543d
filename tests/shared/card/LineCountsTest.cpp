/*
 * Checks how the raw counts of one line become frequency, duty cycle and duration texts and
 * physical values, and how those counts are read from the card. The conversions are plain
 * functions tested by tables of counts and expected results. The reads go through a fake driver
 * whose script and call record are shared by all tests, so the fixture resets it before each one.
 * A read test scripts the registers first, then reads, and then compares both the counts and the
 * recorded calls.
 */
#include "card/LineCounts.h"

#include "card/CardRegisters.h"
#include "card/LinePins.h"
#include "card/ReadingTexts.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"
#include "support/ScriptedLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

using namespace brenlow;
using fake::Call;
using fake::Fn;

// The fake driver keeps its script and calls outside the test object, so without the reset one
// test's registers and calls would show up in the next.
class FakeDriverTest : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

// --- Texts from counts -------------------------------------------------------

struct FrequencyCase {
    const char* name;
    // In clock ticks of 8 ns, over the full 32 bits; 0 stands for no reading.
    uint32_t period;
    // The decimal separator to be put into the text.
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

// The frequency is 125 MHz divided by the period. The unit is chosen before rounding: 125001 ticks
// are 999.992 Hz, which stays in Hz and shows as "1000 Hz". KHz and MHz keep up to three decimals
// without trailing zeros, and an exact half goes to the even digit: 16 ticks are 7.8125 MHz and
// show 7.812, 128 ticks are 976562.5 Hz and show 976.562 KHz.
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

// The thresholds belong to the upper unit: 1000.0 is already KHz, while 999999.5 is not yet MHz
// although it would round to 1000000.
TEST(FrequencyUnitTest, UnitOfTheLargestValue) {
    struct Row {
        double hertz;
        const char* unit;
        double perUnit;
    };
    for (const Row row :
         {Row{0.0, "Hz", 1.0}, Row{999.999, "Hz", 1.0}, Row{1000.0, "KHz", 1e3},
          Row{999'999.5, "KHz", 1e3}, Row{1e6, "MHz", 1e6}, Row{125e6, "MHz", 1e6}}) {
        SCOPED_TRACE(row.hertz);
        const brenlow::FrequencyUnit unit = brenlow::frequencyUnit(row.hertz);
        EXPECT_EQ(unit.name, row.unit);
        EXPECT_EQ(unit.hertz, row.perUnit);
    }
}

// The counts are 16 bits wide, and the duty cycle is the high count's share of both.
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

// No high count means no reading, whatever the low count is, so 0% is never shown for it. 31 low
// and 1 high are 1/32 = 3.125%, shown as 3.13: a half goes away from zero here, unlike in the
// frequency text. Two counts of 65535 add up to 131070, which no longer fits 16 bits, so the sum
// must be formed in a wider type.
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
    // One count is 8 microseconds, a thousand times the 8 ns tick of the period.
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

// Up to and including 1000 microseconds the text stays in microseconds: 125 counts are 1000, 126
// are 1008 and show 1ms. Milliseconds are rounded to whole ones: 187 counts are 1496 microseconds
// and give 1ms, 188 are 1504 and give 2ms.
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

TEST(LineAddressTest, BlockBaseAndPinNamePerLine) {
    struct Row {
        int line;
        uint32_t base;
        char port;
        const char* pin;
    };
    for (const Row row :
         {Row{0, 0x100, 'A', "A0"}, Row{7, 0x800, 'A', "A7"}, Row{8, 0x900, 'B', "B0"},
          Row{9, 0xA00, 'B', "B1"}, Row{15, 0x1000, 'B', "B7"}, Row{16, 0x1100, 'C', "C0"},
          Row{20, 0x1500, 'C', "C4"}, Row{23, 0x1800, 'C', "C7"}}) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(lineBlockBase(row.line), row.base);
        EXPECT_EQ(portLetter(row.line), row.port);
        EXPECT_EQ(pinName(row.line), row.pin);
    }
}

TEST(LineAddressTest, PinPairsAreNamedByTheirLines) {
    EXPECT_EQ(pinPairName(PinPair::C4C5), "C4 & C5");
    EXPECT_EQ(pinPairName(PinPair::C6C7), "C6 & C7");
}

TEST(FrequencyOfPeriodTest, OneTickIsEightNanoseconds) {
    // A period of 0 gives 0.0 and no division by zero.
    EXPECT_EQ(frequencyOfPeriod(0), 0.0);
    EXPECT_EQ(frequencyOfPeriod(1), 125'000'000.0);
    // Exact at the unit thresholds, so they fall in the upper unit.
    EXPECT_EQ(frequencyOfPeriod(125), 1'000'000.0);
    EXPECT_EQ(frequencyOfPeriod(125000), 1000.0);
    EXPECT_EQ(frequencyOfPeriod(0, 1000.0), 0.0);
    // The second argument is the number of hertz in the wanted unit: 1250 ticks are 100000 Hz, so
    // 100 in kHz.
    EXPECT_EQ(frequencyOfPeriod(1250, 1000.0), 100.0);
    EXPECT_EQ(ticksToMicroseconds(1250), 10.0);
    EXPECT_EQ(ticksToMicroseconds(1), 0.008);
}

// In kHz the clock's rate is divided once, so the result is the double
// nearest the exact quotient: 125000 / 39 is 3205.128205128205...
TEST(FrequencyOfPeriodTest, KilohertzAreRoundedOnce) {
    // EXPECT_EQ compares doubles exactly. Dividing to hertz first and then by 1000 would round
    // twice and could miss the nearest double in the last bit.
    EXPECT_EQ(frequencyOfPeriod(39, 1000.0), 125000.0 / 39.0);
    EXPECT_EQ(frequencyOfPeriod(403, 1000.0), 125000.0 / 403.0);
}

TEST(LineValuesTest, PhysicalValuesOfTheCounts) {
    // The duty cycle comes from its own two counts, 3 / (1 + 3) = 75%, and not from the pulse
    // counts. The pulses are in steps of 8 microseconds: 625 counts are 0.005 s.
    const LineValues values =
        lineValues({.period = 1250, .lowPulse = 625, .highPulse = 1, .dutyLow = 1, .dutyHigh = 3});
    EXPECT_EQ(values.frequencyHz, 100000.0);
    EXPECT_EQ(values.dutyPercent, 75.0);
    EXPECT_EQ(values.lowSeconds, 0.005);
    EXPECT_EQ(values.highSeconds, 0.000008);

    // Zero counts leave frequency and duty cycle empty, while a pulse of zero counts is a value of
    // 0.0 seconds.
    const LineValues none = lineValues({});
    EXPECT_EQ(none.frequencyHz, std::nullopt);
    EXPECT_EQ(none.dutyPercent, std::nullopt);
    EXPECT_EQ(none.lowSeconds, 0.0);
}

// --- Reads -------------------------------------------------------------------

using ReadingsTest = FakeDriverTest;

TEST_F(ReadingsTest, ALineIsReadInTheCardsOrder) {
    // The arguments stand in the order the card is read: duty low, duty high, period, low pulse,
    // high pulse.
    scriptLine9(31, 1, 126, 125, 126);

    const LineCounts counts = readLineCounts(1, 9);
    EXPECT_EQ(counts,
              (LineCounts{
                  .period = 126, .lowPulse = 125, .highPulse = 126, .dutyLow = 31, .dutyHigh = 1}));
    EXPECT_EQ(lineReadingTexts(counts, "."),
              (LineReadingTexts{"3.13%", "992.063 KHz", "1000\u00b5s", "1ms"}));
    EXPECT_EQ(lineReadingTexts(counts, ",").frequency, "992,063 KHz");

    // The whole call record is compared, so an extra, missing or reordered read fails the test.
    EXPECT_EQ(fake::calls(), lineReads(1, kLine9Block, 31, 1, 126, 125, 126));
}

TEST_F(ReadingsTest, NoCardSelectedIsPassedOn) {
    // Card -1 reaches the driver unchanged, and the reads are still made. Nothing is scripted, so
    // the counts are zero and the text is the one for no reading.
    EXPECT_EQ(lineReadingTexts(readLineCounts(-1, 23), ".").dutyCycle, "- -");
    EXPECT_EQ(fake::calls(), lineReads(-1, 0x1800, 0, 0, 0, 0, 0));
}

TEST_F(ReadingsTest, PeriodIsReadAs32Bits) {
    scriptLine9(0, 0, 0xFFFFFFFF, 0, 0);
    // Cut to 16 bits the period would be 65535 ticks, about 1.9 kHz; only the full 32 bits round
    // to 0 Hz.
    EXPECT_EQ(frequencyText(readLineCounts(0, 9).period, "."), "0 Hz");
}

} // namespace
