// The shared table of rules and readings judged by the card layer itself,
// which every front end's verdict must equal; and a reading inside a range
// is shown inside it.
#include "card/LimitRule.h"

#include "support/LimitVerdicts.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using brenlow::LimitRule;
using brenlow::LimitVerdict;
using brenlow::parseLimitRule;

class LimitVerdicts : public testing::TestWithParam<LimitVerdictRow> {};

TEST_P(LimitVerdicts, JudgeTheReadingExactly) {
    const LimitVerdictRow& row = GetParam();
    const LimitRule rule = parseLimitRule(row.rule);
    EXPECT_EQ(rule.line, 20);
    EXPECT_EQ(rule.judge(row.counts), row.verdict);
    EXPECT_EQ(rule.accepts(row.counts), row.verdict == LimitVerdict::Pass);
    EXPECT_EQ(brenlow::judgeReading(row.counts, rule.quantity, rule.minimum, rule.maximum),
              row.verdict);
}

// The text of a passing reading, read back as a rule of no tolerance, lies
// inside the range; a failing one lies outside on its side.
TEST_P(LimitVerdicts, ShownValueLiesWhereTheReadingDoes) {
    const LimitVerdictRow& row = GetParam();
    const LimitRule rule = parseLimitRule(row.rule);
    const std::string value = rule.valueText(row.counts);
    if (row.verdict == LimitVerdict::NoReading) {
        EXPECT_EQ(value, "no reading");
        return;
    }
    const LimitRule shown = parseLimitRule("0:" + std::string(quantityName(rule.quantity)) + "=" +
                                           value.substr(0, value.find(' ')) +
                                           std::string(baseUnit(rule.quantity)) + "±0");
    const bool belowMinimum = compare(shown.minimum, rule.minimum) < 0;
    const bool aboveMaximum = compare(shown.minimum, rule.maximum) > 0;
    EXPECT_EQ(belowMinimum, row.verdict == LimitVerdict::Below) << value;
    EXPECT_EQ(aboveMaximum, row.verdict == LimitVerdict::Above) << value;
}

INSTANTIATE_TEST_SUITE_P(Table, LimitVerdicts, testing::ValuesIn(limitVerdictRows()),
                         rowName<LimitVerdictRow>);

} // namespace
