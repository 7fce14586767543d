#include "records/RunningStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using brenlow::RunningStatistics;

TEST(RunningStatistics, NothingAddedGivesNoFigures) {
    RunningStatistics stats;
    stats.add(std::nullopt);
    EXPECT_EQ(stats.count(), 0);
    EXPECT_EQ(stats.missing(), 1);
    EXPECT_FALSE(stats.minimum());
    EXPECT_FALSE(stats.mean());
    EXPECT_FALSE(stats.standardDeviation());
    EXPECT_FALSE(stats.largestDeviation());
}

TEST(RunningStatistics, KnownSeries) {
    RunningStatistics stats;
    for (const double x : {2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0}) {
        stats.add(x);
    }
    EXPECT_EQ(stats.count(), 8);
    EXPECT_EQ(*stats.minimum(), 2.0);
    EXPECT_EQ(*stats.maximum(), 9.0);
    EXPECT_DOUBLE_EQ(*stats.mean(), 5.0);
    // Sum of squares 32 over n - 1 = 7.
    EXPECT_DOUBLE_EQ(*stats.standardDeviation(), std::sqrt(32.0 / 7.0));
    EXPECT_EQ(*stats.largestDeviation(), 7.0);
}

TEST(RunningStatistics, OneValueHasNoSpread) {
    RunningStatistics stats;
    stats.add(100e3);
    EXPECT_EQ(*stats.standardDeviation(), 0.0);
    EXPECT_EQ(*stats.largestDeviation(), 0.0);
}

// A single short glitch in a long steady run: the mean hardly moves, the
// largest deviation shows it, with its sign.
TEST(RunningStatistics, LargestDeviationShowsAGlitchTheMeanHides) {
    RunningStatistics stats;
    for (int i = 0; i < 10000; ++i) {
        stats.add(i == 5000 ? 96153.8 : 100000.0);
    }
    stats.add(std::nullopt);
    EXPECT_NEAR(*stats.mean(), 100000.0, 0.5);
    EXPECT_NEAR(*stats.largestDeviation(), -3846.2, 1e-6);
    EXPECT_EQ(*stats.minimum(), 96153.8);
    EXPECT_EQ(stats.missing(), 1);
}

// Large values with a small spread: summing squares naively loses the spread
// entirely at this magnitude.
TEST(RunningStatistics, StableForLargeValuesWithSmallSpread) {
    RunningStatistics stats;
    for (int i = 0; i < 1000; ++i) {
        stats.add(125e6 + (i % 2 == 0 ? -0.5 : 0.5));
    }
    EXPECT_NEAR(*stats.standardDeviation(), std::sqrt(1000.0 / 4.0 / 999.0), 1e-6);
    EXPECT_DOUBLE_EQ(*stats.mean(), 125e6);
}

} // namespace
