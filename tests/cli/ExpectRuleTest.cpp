#include "cli/logic/ExpectRule.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using brenlow::cli::ExpectRule;
using brenlow::cli::parseExpectRule;
using brenlow::cli::Quantity;

struct RuleCase {
    const char* name;
    const char* text;
    int line;
    Quantity quantity;
    double minimum;
    double maximum;
};

std::ostream& operator<<(std::ostream& os, const RuleCase& c) {
    return os << c.name;
}

class ExpectRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(ExpectRuleTest, GivesTheRangeInBaseUnits) {
    const RuleCase& c = GetParam();
    const ExpectRule rule = parseExpectRule(c.text);
    EXPECT_EQ(rule.text, c.text);
    EXPECT_EQ(rule.line, c.line);
    EXPECT_EQ(rule.quantity, c.quantity);
    EXPECT_DOUBLE_EQ(rule.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(rule.maximum, c.maximum);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpectRuleTest,
    testing::Values(
        RuleCase{"RelativeTolerance", "C4:freq=100kHz±1%", 20, Quantity::Frequency, 99e3, 101e3},
        RuleCase{"AbsoluteToleranceInValueUnit", "20:freq=100kHz±0.5", 20, Quantity::Frequency,
                 99.5e3, 100.5e3},
        RuleCase{"ToleranceWithItsOwnUnit", "20:freq=1MHz+-500Hz", 20, Quantity::Frequency, 999.5e3,
                 1000.5e3},
        RuleCase{"CapitalKAsTheReadingsWrite", "0:freq=1KHz+-0", 0, Quantity::Frequency, 1e3, 1e3},
        RuleCase{"HzValue", "0:freq=1Hz+-0.25", 0, Quantity::Frequency, 0.75, 1.25},
        RuleCase{"DutyPointsAbsolute", "20:duty=50%±0.5", 20, Quantity::Duty, 49.5, 50.5},
        RuleCase{"DutyPercentIsRelative", "20:duty=50%±1%", 20, Quantity::Duty, 49.5, 50.5},
        RuleCase{"LowInMilliseconds", "A3:low=5ms±1us", 3, Quantity::LowPulse, 4.999e-3, 5.001e-3},
        RuleCase{"HighInMicroSign", "3:high=64µs±8µs", 3, Quantity::HighPulse, 56e-6, 72e-6},
        RuleCase{"HighInGreekMu", "3:high=64μs±0", 3, Quantity::HighPulse, 64e-6, 64e-6},
        RuleCase{"SecondsAscii", "3:high=0.5s+-10%", 3, Quantity::HighPulse, 0.45, 0.55}),
    rowName<RuleCase>);

TEST(ExpectRuleErrors, SayWhatIsWrong) {
    for (const auto& [text, gist] : std::vector<std::pair<std::string, std::string>>{
             {"C4freq=1Hz±1", "not of the form"},
             {"C4:freq1Hz±1", "not of the form"},
             {"C9:freq=1Hz±1", "'C9' is not a line"},
             {"C4:frequency=1Hz±1", "the quantity 'frequency'"},
             {"C4:freq=1Hz", "no tolerance"},
             {"C4:freq=Hz±1", "the value is not a number"},
             {"C4:freq=-1Hz±1", "the value is not a number"},
             {"C4:freq=1mHz±1", "the value needs a unit of freq"},
             {"C4:low=1Hz±1", "the value needs a unit of low"},
             {"C4:freq=1Hz±", "the tolerance is not a number"},
             {"C4:freq=1Hz±-1", "the tolerance is not a number"},
             {"C4:freq=1Hz±1ms", "the tolerance's unit 'ms'"},
             {"C4:freq=1Hz±1%%", "the tolerance's unit '%%'"}}) {
        SCOPED_TRACE(text);
        try {
            parseExpectRule(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("'" + text + "': ", 0), 0u) << message;
            EXPECT_NE(message.find(gist), std::string::npos) << message;
        }
    }
}

TEST(ExpectRule, BoundsAreInclusiveAndNoReadingNeverPasses) {
    const ExpectRule rule = parseExpectRule("20:duty=50%±1");
    EXPECT_TRUE(rule.accepts(49.0));
    EXPECT_TRUE(rule.accepts(51.0));
    EXPECT_FALSE(rule.accepts(48.999));
    EXPECT_FALSE(rule.accepts(51.001));
    EXPECT_FALSE(rule.accepts(std::nullopt));
}

} // namespace
