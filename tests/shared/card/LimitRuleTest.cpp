// Limit rules as written: the exact range of every form, what is wrong with
// a refused one, and readings on and beside their bounds.
#include "card/LimitRule.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using brenlow::decimalNumberText;
using brenlow::LimitRule;
using brenlow::LineCounts;
using brenlow::LineQuantity;
using brenlow::parseLimitRule;

// Rule texts go through the parser and come out as exact limits in the base unit, or as an
// exception whose message says what is wrong. Parsed rules are then applied to raw line counts, to
// check the verdict on and just beside each bound and the texts that explain it. Limits are
// checked as decimal text, so a rounding anywhere on the way shows up as a wrong digit. Each test
// parses its own rules, and no state passes between them.
struct RuleCase {
    const char* name;
    const char* text;
    int line;
    LineQuantity quantity;
    // The limits exactly, in the base unit.
    const char* minimum;
    const char* maximum;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of RuleCase; without it a failing row would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const RuleCase& c) {
    return os << c.name;
}

// Holds no state of its own; it ties the rows to the test body, and each row runs as a separate
// test with a fresh fixture.
class LimitRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(LimitRuleTest, GivesTheExactRangeInBaseUnits) {
    const RuleCase& c = GetParam();
    const LimitRule rule = parseLimitRule(c.text);
    // The rule keeps its text exactly as given, capitals and spaces included, because breach
    // messages quote it.
    EXPECT_EQ(rule.text, c.text);
    EXPECT_EQ(rule.line, c.line);
    EXPECT_EQ(rule.quantity, c.quantity);
    EXPECT_EQ(decimalNumberText(rule.minimum), c.minimum);
    EXPECT_EQ(decimalNumberText(rule.maximum), c.maximum);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LimitRuleTest,
    testing::Values(
        RuleCase{"RelativeTolerance", "C4:freq=100kHz±1%", 20, LineQuantity::Frequency, "99000",
                 "101000"},
        RuleCase{"AbsoluteToleranceInValueUnit", "20:freq=100kHz±0.5", 20, LineQuantity::Frequency,
                 "99500", "100500"},
        RuleCase{"ToleranceWithItsOwnUnit", "20:freq=1MHz+-500Hz", 20, LineQuantity::Frequency,
                 "999500", "1000500"},
        RuleCase{"CapitalKAsTheReadingsWrite", "0:freq=1KHz+-0", 0, LineQuantity::Frequency, "1000",
                 "1000"},
        RuleCase{"ReadingTextWithSpace", "0:freq=96.154 KHz±0.01%", 0, LineQuantity::Frequency,
                 "96144.3846", "96163.6154"},
        RuleCase{"UnitInAnyCase", "0:freq=1.5mhz±1 HZ", 0, LineQuantity::Frequency, "1499999",
                 "1500001"},
        RuleCase{"Exponent", "0:freq=1e5Hz±1E-1%", 0, LineQuantity::Frequency, "99900", "100100"},
        RuleCase{"NegativeExponent", "0:high=25e-3s±2.5E+1us", 0, LineQuantity::HighPulse,
                 "0.024975", "0.025025"},
        RuleCase{"HzValue", "0:freq=1Hz+-0.25", 0, LineQuantity::Frequency, "0.75", "1.25"},
        RuleCase{"DutyPointsAbsolute", "20:duty=50%±0.5", 20, LineQuantity::Duty, "49.5", "50.5"},
        RuleCase{"DutyPercentIsRelative", "20:duty=50%±1%", 20, LineQuantity::Duty, "49.5", "50.5"},
        RuleCase{"DutyBelowZero", "20:duty=1%±5", 20, LineQuantity::Duty, "-4", "6"},
        RuleCase{"PercentOfZero", "20:duty=0%±10%", 20, LineQuantity::Duty, "0", "0"},
        RuleCase{"LowInMilliseconds", "A3:low=5ms±1us", 3, LineQuantity::LowPulse, "0.004999",
                 "0.005001"},
        RuleCase{"HighInMicroSign", "3:high=64µs±8µs", 3, LineQuantity::HighPulse, "0.000056",
                 "0.000072"},
        RuleCase{"HighInGreekMu", "3:high=64μs±0", 3, LineQuantity::HighPulse, "0.000064",
                 "0.000064"},
        RuleCase{"SecondsAscii", "3:high=0.5s+-10%", 3, LineQuantity::HighPulse, "0.45", "0.55"},
        RuleCase{"TrailingZerosBeyondEighteenDigits", "3:duty=50.000000000000000000000%±0", 3,
                 LineQuantity::Duty, "50", "50"},
        RuleCase{"EighteenDigits", "3:duty=12.3456789012345678%±0", 3, LineQuantity::Duty,
                 "12.3456789012345678", "12.3456789012345678"},
        // The upper limit's sum is 10^19 - 10 on the value's exponent: past
        // 64 bits until its trailing zero goes.
        RuleCase{"UpperLimitFitsWithoutItsTrailingZero", "0:freq=999999999999999999Hz±900%", 0,
                 LineQuantity::Frequency, "-7999999999999999992", "9999999999999999990"},
        RuleCase{"QuantityInCapitals", "c4:FREQ=0.1 MHz±1kHz", 20, LineQuantity::Frequency, "99000",
                 "101000"},
        RuleCase{"QuantityCapitalised", "0:Duty=50%±1", 0, LineQuantity::Duty, "49", "51"},
        RuleCase{"QuantityInMixedCase", "0:lOw=5ms±1us", 0, LineQuantity::LowPulse, "0.004999",
                 "0.005001"},
        RuleCase{"HighInCapitals", "0:HIGH=0.5s+-10%", 0, LineQuantity::HighPulse, "0.45", "0.55"},
        // 5^25 * 32 overflows 64 bits; 5^23 * 8, the margin, does not.
        RuleCase{"PercentWhoseProductEndsInZeros", "0:freq=298023223876953125Hz+-32%", 0,
                 LineQuantity::Frequency, "202655792236328125", "393390655517578125"},
        RuleCase{"LimitsOfEighteenDigits", "0:freq=99999999999999999.9Hz+-0.1Hz", 0,
                 LineQuantity::Frequency, "99999999999999999.8", "100000000000000000"},
        // Limits of 19 digits within 2^63 are exact still.
        RuleCase{"LimitsOfNineteenDigitsWithin64Bits", "0:freq=99999999999999999.9Hz+-0.2Hz", 0,
                 LineQuantity::Frequency, "99999999999999999.7", "100000000000000000.1"},
        RuleCase{"PercentWithLimitsOfNineteenDigits", "0:freq=298023223876953125Hz+-30%", 0,
                 LineQuantity::Frequency, "208616256713867187.5", "387430191040039062.5"}),
    rowName<RuleCase>);

// Each row pairs a refused rule with the words its message must begin with after the quoted rule.
// The unit rows depend on case: "mHz" spelled exactly so is refused as millihertz, although "mhz"
// is read as megahertz. In the row with 1e30Hz±1e-30Hz both figures are in range on their own;
// only their sum and difference, at 61 and 60 digits, cannot be held.
TEST(LimitRuleErrors, SayWhatIsWrong) {
    for (const auto& [text, why] : std::vector<std::pair<std::string, std::string>>{
             {"C4freq=1Hz±1", "not of the form"},
             {"C4:freq1Hz±1", "not of the form"},
             {"C9:freq=1Hz±1", "'C9' is not a line"},
             {"C4:frequency=1Hz±1", "the quantity 'frequency'"},
             {"C4:freq=1Hz", "no tolerance"},
             {"C4:freq=Hz±1", "the value 'Hz' is not a number"},
             {"C4:freq=.Hz±1", "the value '.Hz' is not a number"},
             {"C4:freq=-1Hz±1", "the value '-1Hz' is negative"},
             {"C4:freq=1234567890123456789Hz±1",
              "the value '1234567890123456789Hz' has more than 18 significant digits"},
             {"C4:freq=1e31Hz±1", "the value '1e31Hz' is out of range (1e-30 to 1e30)"},
             {"C4:freq=1e-31Hz±1", "the value '1e-31Hz' is out of range"},
             {"C4:freq=1e99999999999Hz±1", "the value '1e99999999999Hz' is out of range"},
             {"C4:freq=100±1", "the value needs a unit of freq (Hz, kHz or MHz)"},
             {"C4:freq=1mHz±1", "the value needs a unit of freq (Hz, kHz or MHz), not "
                                "millihertz ('mHz')"},
             {"C4:freq=1e5 k Hz±1", "the value needs a unit of freq (Hz, kHz or MHz), not 'k Hz'"},
             {"C4:low=1Hz±1", "the value needs a unit of low (s, ms, us or µs), not 'Hz'"},
             {"C4:duty=5ms±1", "the value needs a unit of duty (%), not 'ms'"},
             {"C4:freq=1Hz±", "the tolerance '' is not a number"},
             {"C4:freq=1Hz±-1", "the tolerance '-1' is negative"},
             {"C4:freq=1Hz±1ms", "the tolerance's unit 'ms' does not fit freq"},
             {"C4:freq=1Hz±1%%", "the tolerance's unit '%%'"},
             {"C4:freq=1e30Hz±1e-30Hz", "the limits need more than 18 significant digits"},
             // Beside 32 % of 5^25: ± 31 % and ± 33 % need 19 digits past 2^63.
             {"0:freq=298023223876953125Hz+-31%",
              "the limits need more than 18 significant digits"},
             {"0:freq=298023223876953125Hz+-33%",
              "the limits need more than 18 significant digits"},
             {"C4:FREQUENCY=1Hz±1", "the quantity 'FREQUENCY' is not freq, duty, low or high"},
             {"C4:FREQ=1ms±1", "the value needs a unit of freq (Hz, kHz or MHz), not 'ms'"},
             {"C4:Low=1us±1Hz", "the tolerance's unit 'Hz' does not fit low"}}) {
        SCOPED_TRACE(text);
        try {
            parseLimitRule(text);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried. An exception of another type is not caught here and fails the whole test.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test: a row may give just the beginning of a long message, but the quoted
            // rule has to come first.
            EXPECT_EQ(message.rfind("'" + text + "': " + why, 0), 0u) << message;
        }
    }
}

// The highest value of each quantity is exact, and the card's extreme counts
// give it; the period, the instrument's own, is judged as every quantity is
// but named by no rule.
TEST(LimitRule, HighestValuesAndThePeriod) {
    // A period of one tick is the fastest signal, 125 MHz.
    EXPECT_EQ(decimalNumberText(brenlow::highestValue(LineQuantity::Frequency)), "125000000");
    EXPECT_EQ(decimalNumberText(brenlow::highestValue(LineQuantity::Duty)), "100");
    // The longest pulse count is 65535, and 65535 * 8 µs is 0.52428 s.
    EXPECT_EQ(decimalNumberText(brenlow::highestValue(LineQuantity::LowPulse)), "0.52428");
    EXPECT_EQ(decimalNumberText(brenlow::highestValue(LineQuantity::HighPulse)), "0.52428");
    // The longest period count, 2^32 - 1 ticks of 8 ns.
    EXPECT_EQ(decimalNumberText(brenlow::highestValue(LineQuantity::Period)), "34.35973836");
    using brenlow::decimal;
    using brenlow::judgeReading;
    using brenlow::LimitVerdict;
    // 1250 ticks of 8 ns are exactly 10 µs, so the limits below can be set on the reading or one
    // picosecond from it.
    const LineCounts tenMicroseconds{.period = 1250};
    // Both limits equal the reading, which passes only if both bounds belong to the range.
    EXPECT_EQ(judgeReading(tenMicroseconds, LineQuantity::Period, decimal(1, -5), decimal(1, -5)),
              LimitVerdict::Pass);
    EXPECT_EQ(
        judgeReading(tenMicroseconds, LineQuantity::Period, decimal(10000001, -12), decimal(1, -4)),
        LimitVerdict::Below);
    EXPECT_EQ(
        judgeReading(tenMicroseconds, LineQuantity::Period, decimal(0), decimal(9999999, -12)),
        LimitVerdict::Above);
    // Zero would lie inside 0 to 1, so the missing reading has to be recognised before any limit
    // is compared.
    EXPECT_EQ(judgeReading({.period = 0}, LineQuantity::Period, decimal(0), decimal(1)),
              LimitVerdict::NoReading);
    EXPECT_THROW(parseLimitRule("C4:period=10us±1"), std::invalid_argument);
}

// 11 of 20 duty counts high: 55 %, whose double is 55.00000000000001.
TEST(LimitRule, AReadingOnALimitKeepsToIt) {
    // These counts read as 125 kHz, a low pulse of 40 µs, a high pulse of 0 s and a duty of 55 %.
    // The duty has counts of its own and is not derived from the pulse counts.
    const LineCounts onLimit{
        .period = 1000, .lowPulse = 5, .highPulse = 0, .dutyLow = 9, .dutyHigh = 11};
    // The reading meets the upper limit in some rules (50 + 5, 35 + 5 µs, 124999.99 + 0.01 Hz),
    // the lower one in 60 - 5, and both where the tolerance is 0.
    for (const char* text :
         {"0:duty=50%±5", "0:duty=60%±5", "0:duty=55%±0", "0:duty=50%±10%", "0:low=40us±0",
          "0:low=40us±0%", "0:low=35us±5us", "0:freq=124.99999kHz±0.01Hz", "0:high=0s±0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseLimitRule(text).accepts(onLimit));
    }
    // Each range ends just short of the reading: 49.99 + 5 is 54.99, below 55, and 125000.01 -
    // 0.009 is 125000.001 Hz, above 125000. The last begins at 0.001 µs, which a pulse of 0 s does
    // not reach.
    for (const char* text : {"0:duty=49.99%±5", "0:duty=60.01%±5", "0:low=40.001us±0",
                             "0:freq=125.00001kHz±0.009Hz", "0:high=1us±0.999us"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseLimitRule(text).accepts(onLimit));
    }
}

// What a verdict shows: the reading in the numbers compared, cut to ten
// digits on the side of the range it lies, or inside a range whose bounds
// need more; the range; and the breach, with where the rule was given.
TEST(LimitRule, TextsShowTheNumbersCompared) {
    struct TextCase {
        const char* name;
        const char* rule;
        LineCounts counts;
        // The number as judged, with its base unit.
        const char* value;
        // The same number after the quantity's name, followed in brackets by the shorter, rounded
        // reading.
        const char* reading;
    };
    // One reading, 1251 ticks, is cut differently by each rule. Against a lower limit of 99930 it
    // is cut down to .06394, and against an upper limit of 99891 up to .06395, so the shown number
    // can never cross the limit it broke. In the narrow range .06394 would look like a failure, so
    // more digits are given, 18 here. No counts at all mean no frequency, yet still a pulse of 0
    // s.
    for (const TextCase& c : {
             TextCase{"Exact",
                      "0:duty=50%±5",
                      {.dutyLow = 9, .dutyHigh = 11},
                      "55 %",
                      "duty 55 % (55.00%)"},
             // 125 MHz / 1251 = 99920.0639488409...
             TextCase{"BelowCutDownwards",
                      "0:freq=100kHz±0.07%",
                      {.period = 1251},
                      "99920.06394 Hz",
                      "freq 99920.06394 Hz (99.92 KHz)"},
             TextCase{"AboveCutUpwards",
                      "0:freq=99kHz±0.9%",
                      {.period = 1251},
                      "99920.06395 Hz",
                      "freq 99920.06395 Hz (99.92 KHz)"},
             TextCase{"InsideCutToTen",
                      "0:freq=100kHz±1%",
                      {.period = 1251},
                      "99920.06394 Hz",
                      "freq 99920.06394 Hz (99.92 KHz)"},
             // Ten digits either way leave 99920.06394884 to 99920.06394885.
             TextCase{"InsideANarrowRangeWithMoreDigits",
                      "0:freq=99920.063948845Hz±0.000000005Hz",
                      {.period = 1251},
                      "99920.0639488409272 Hz",
                      "freq 99920.0639488409272 Hz (99.92 KHz)"},
             TextCase{"NoReading", "0:freq=1kHz±1%", {}, "no reading", "freq no reading (- -)"},
             TextCase{"PulseOfNoCount", "0:high=0s±0", {}, "0 s", "high 0 s (0µs)"},
         }) {
        SCOPED_TRACE(c.name);
        const LimitRule rule = parseLimitRule(c.rule);
        EXPECT_EQ(rule.valueText(c.counts), c.value);
        EXPECT_EQ(rule.readingText(c.counts), c.reading);
    }
    const LimitRule rule = parseLimitRule("C4:duty=50%±1");
    EXPECT_EQ(rule.rangeText(), "49 to 51 %");
    // The duty of 50 % is inside the range: breach words the message without judging, so callers
    // decide first whether there is one. The place is put before the rule's text, and leaving it
    // out, as below, drops its colon too.
    EXPECT_EQ(rule.breach({.dutyLow = 1, .dutyHigh = 1}, "bench.limits:3"),
              "duty 50 % (50.00%), expected bench.limits:3: C4:duty=50%±1 (49 to 51 %)");
    EXPECT_EQ(rule.breach({.dutyLow = 1, .dutyHigh = 3}),
              "duty 75 % (75.00%), expected C4:duty=50%±1 (49 to 51 %)");
}

TEST(LimitRule, NoReadingNeverKeepsToARule) {
    // Every count is zero, as when nothing has been measured.
    const LineCounts noSignal{};
    // The range is -50 to 150 %, wider than any duty, so only the missing reading can make this
    // fail.
    EXPECT_FALSE(parseLimitRule("0:duty=50%±100").accepts(noSignal));
    // Zero hertz is in the middle of this range, so a missing signal taken as 0 Hz would wrongly
    // pass.
    EXPECT_FALSE(parseLimitRule("0:freq=0Hz±1MHz").accepts(noSignal));
    EXPECT_EQ(parseLimitRule("0:freq=0Hz±1MHz").breach(noSignal),
              "freq no reading (- -), expected 0:freq=0Hz±1MHz (-1000000 to 1000000 Hz)");
}

} // namespace
