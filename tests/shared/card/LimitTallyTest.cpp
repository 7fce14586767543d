// A rule's verdicts over a run of readings, and what a set of rules comes to.
#include "card/LimitTally.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <tuple>

namespace {

using brenlow::LimitTally;
using brenlow::LimitVerdict;
using namespace std::chrono_literals;

constexpr brenlow::LineCounts k100kHz{.period = 1250, .dutyLow = 1, .dutyHigh = 1};
constexpr brenlow::LineCounts k96kHz{.period = 1300, .dutyLow = 1, .dutyHigh = 1};
const std::chrono::system_clock::time_point kStart{1714564800s};

// Leaves the band and comes back: a new reading of the quantity is judged
// again, the failures count the readings outside, the first failure keeps
// its time and counts.
TEST(LimitTally, CountsFailuresAndKeepsTheFirst) {
    const brenlow::LimitRule rule = brenlow::parseLimitRule("C4:freq=100kHz±1%");
    LimitTally tally;
    EXPECT_FALSE(tally.failing());
    const struct {
        brenlow::LineCounts counts;
        bool changed;
        LimitVerdict verdict;
        int64_t failures;
    } steps[] = {{k100kHz, true, LimitVerdict::Pass, 0},
                 {k100kHz, false, LimitVerdict::Pass, 0},
                 // Another duty cycle: the same frequency.
                 {{.period = 1250, .dutyLow = 3, .dutyHigh = 1}, false, LimitVerdict::Pass, 0},
                 {k96kHz, true, LimitVerdict::Below, 1},
                 {k96kHz, false, LimitVerdict::Below, 2},
                 {k100kHz, true, LimitVerdict::Pass, 2},
                 {{}, true, LimitVerdict::NoReading, 3},
                 {k100kHz, true, LimitVerdict::Pass, 3}};
    int second = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(second);
        EXPECT_EQ(tally.add(rule, step.counts, kStart + std::chrono::seconds(second++)),
                  step.changed);
        EXPECT_EQ(tally.verdict, step.verdict);
        EXPECT_EQ(tally.failing(), step.verdict != LimitVerdict::Pass);
        EXPECT_EQ(tally.failures, step.failures);
        EXPECT_EQ(tally.latest, step.counts);
    }
    EXPECT_EQ(tally.readings, 8);
    EXPECT_EQ(tally.firstFailureTime, kStart + 3s);
    EXPECT_EQ(tally.firstFailure, k96kHz);
}

// Counted again without a compare: a failing reading counts a failure.
TEST(LimitTally, ARepeatedReadingCountsAsTheLatest) {
    const brenlow::LimitRule rule = brenlow::parseLimitRule("C4:freq=100kHz±1%");
    LimitTally tally;
    tally.add(rule, k100kHz, kStart);
    tally.repeat();
    EXPECT_EQ(tally.failures, 0);
    tally.add(rule, k96kHz, kStart + 1s);
    tally.repeat();
    tally.repeat();
    EXPECT_EQ(tally.readings, 5);
    EXPECT_EQ(tally.failures, 3);
    EXPECT_EQ(tally.firstFailureTime, kStart + 1s);
}

// The first reading is a change even when it fails as "no reading", the
// verdict a tally starts with.
TEST(LimitTally, TheFirstReadingIsAChange) {
    LimitTally tally;
    EXPECT_TRUE(tally.add(brenlow::parseLimitRule("C4:duty=50%±1"), {}, kStart));
    EXPECT_TRUE(tally.failing());
    EXPECT_EQ(tally.firstFailureTime, kStart);
}

TEST(LimitTally, SummaryOfASetOfRules) {
    for (const auto& [failing, rules, text] :
         {std::tuple<std::size_t, std::size_t, std::string>{0, 1, "the rule passes"},
          {1, 1, "the rule fails"},
          {0, 12, "all 12 rules pass"},
          {1, 12, "1 of 12 rules fails"},
          {3, 12, "3 of 12 rules fail"},
          {2, 2, "2 of 2 rules fail"}}) {
        EXPECT_EQ(brenlow::verdictSummary(failing, rules), text);
    }
}

} // namespace
