#include "vantrel/logic/TrendScale.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using vantrel::AxisScale;

struct ScaleCase {
    const char* name;
    double lowest;
    double highest;
    int maxSteps;
    const char* sep;
    double low;
    double high;
    // The tick labels joined by "|".
    const char* labels;
};

std::ostream& operator<<(std::ostream& os, const ScaleCase& c) {
    return os << c.name;
}

class AxisScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(AxisScaleTest, BoundsAndLabels) {
    const ScaleCase& row = GetParam();
    const AxisScale scale = vantrel::axisScale(row.lowest, row.highest, row.maxSteps, row.sep);

    EXPECT_DOUBLE_EQ(scale.low, row.low);
    EXPECT_DOUBLE_EQ(scale.high, row.high);
    std::string labels;
    for (const vantrel::AxisTick& tick : scale.ticks) {
        labels += labels.empty() ? "" : "|";
        labels += tick.label;
    }
    EXPECT_EQ(labels, row.labels);
    ASSERT_FALSE(scale.ticks.empty());
    EXPECT_LE(scale.ticks.size(), static_cast<std::size_t>(std::max(row.maxSteps, 1)) + 1);
    EXPECT_DOUBLE_EQ(scale.ticks.front().value, scale.low);
    EXPECT_DOUBLE_EQ(scale.ticks.back().value, scale.high);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AxisScaleTest,
    testing::Values(
        ScaleCase{"RoundRange", 0, 10, 5, ".", 0, 10, "0|2|4|6|8|10"},
        ScaleCase{"RoundsOutward", 0.3, 9.7, 5, ".", 0, 10, "0|2|4|6|8|10"},
        ScaleCase{"SwappedBounds", 10, 0, 5, ".", 0, 10, "0|2|4|6|8|10"},
        ScaleCase{"RoundingOutNeedsTheNextStep", 25, 75, 5, ".", 20, 80, "20|40|60|80"},
        ScaleCase{"FractionalStepHasDecimals", 99.96, 100.04, 4, ".", 99.96, 100.04,
                  "99.96|99.98|100.00|100.02|100.04"},
        ScaleCase{"HalfStepHasTwoDecimals", 99.96, 100.04, 2, ".", 99.95, 100.05,
                  "99.95|100.00|100.05"},
        ScaleCase{"FlatSeriesHasOnePercentEitherSide", 100, 100, 4, ".", 99, 101,
                  "99.0|99.5|100.0|100.5|101.0"},
        ScaleCase{"FlatZeroHasOneEitherSide", 0, 0, 4, ".", -1, 1, "-1.0|-0.5|0.0|0.5|1.0"},
        ScaleCase{"CommaSeparator", 100, 100, 4, ",", 99, 101, "99,0|99,5|100,0|100,5|101,0"},
        ScaleCase{"AtLeastOneStep", 0, 10, 0, ".", 0, 10, "0|10"},
        ScaleCase{"SmallDriftOfALargeValue", 99'998, 100'003, 4, ".", 99'998, 100'004,
                  "99998|100000|100002|100004"}),
    rowName<ScaleCase>);

} // namespace
