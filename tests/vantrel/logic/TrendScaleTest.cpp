/*
 * Checks how a trend plot picks round values for its axes: bounds and labels for the value axis,
 * and steps, ticks and grid lines for the time axis. Most tests run over a table of cases, each
 * row holding the inputs and the result expected. Time labels follow the local clock, so tests
 * that depend on it set the zone first. The grid tests tie the pieces together: a line's label has
 * to match what roundestTime reads in that line's column, and a TimeGridMaker kept across many
 * ticks has to agree with a fresh timeGrid.
 */
#include "vantrel/logic/TrendScale.h"

#include "support/LocalZone.h"
#include "support/RowName.h"
#include "vantrel/logic/TrendSamples.h"
#include "vantrel/logic/TrendTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using vantrel::AxisScale;
using TimePoint = std::chrono::system_clock::time_point;

// 2024-05-01T12:00:00.000Z
const TimePoint kNoon{seconds(1714564800)};
// 2024-03-31T01:00:00Z, when central Europe moves its clocks from 02:00 CET
// to 03:00 CEST.
const TimePoint kSummerTime{seconds(1711846800)};
// A POSIX zone rule counts its offset westwards, so -1 means one hour ahead of UTC. Written out in
// full, the rule brings its own dates for the clock changes.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

struct ScaleCase {
    const char* name;
    double lowest;
    double highest;
    // The most steps allowed between the bounds; the scale has one tick more than it has steps.
    int maxSteps;
    const char* sep;
    double low;
    double high;
    // The tick labels joined by "|".
    const char* labels;
};

// Lets a failing case print as its name; without it gtest would fall back on the bytes of the
// struct.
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
        // Ahead of the first label nothing has been added yet, so no separator is put there.
        labels += labels.empty() ? "" : "|";
        labels += tick.label;
    }
    EXPECT_EQ(labels, row.labels);
    // front() and back() below need at least one tick, so an empty scale ends the test here.
    ASSERT_FALSE(scale.ticks.empty());
    // A limit below 1 counts as one step, which has two ticks: a limit of 0 over 0 to 10 gives
    // "0|10".
    EXPECT_LE(scale.ticks.size(), static_cast<std::size_t>(std::max(row.maxSteps, 1)) + 1);
    // The bounds are themselves ticks, so the labels reach both ends of the axis.
    EXPECT_DOUBLE_EQ(scale.ticks.front().value, scale.low);
    EXPECT_DOUBLE_EQ(scale.ticks.back().value, scale.high);
}

// The steps expected are 1, 2 or 5 times a power of ten, and the bounds move outward to whole
// steps. That can cost a step: 25 to 75 in at most 5 steps suggests 10, but 20 to 80 would then
// take 6, so the step becomes 20. A flat series has no span to divide and gets one percent either
// side, 99 to 101 for 100. One percent of zero would still be nothing, so zero gets 1 either side.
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

struct StepCase {
    const char* name;
    milliseconds span;
    int columns;
    // The fewest columns between two labels that show seconds; the next field is the same for
    // labels without them.
    int spacingWithSeconds;
    int spacingWithoutSeconds;
    seconds step;
};

std::ostream& operator<<(std::ostream& os, const StepCase& c) {
    return os << c.name;
}

class ClockStepTest : public testing::TestWithParam<StepCase> {};

// A step fits when its share of the columns is at least the spacing its labels need. One minute
// over 558 columns gives 10 s 93 columns, enough for 69, where 5 s would have only 46. The
// comparison includes equality: at 600 columns 10 s has exactly the 100 it needs, at 599 it falls
// just short and 15 s is taken. When nothing fits, as with an hour on 4 columns, the longest step
// is the answer, although its 48 columns are fewer than 52.
TEST_P(ClockStepTest, ShortestStepWithRoomForItsLabels) {
    const StepCase& row = GetParam();
    EXPECT_EQ(vantrel::clockStep(row.span, row.columns, row.spacingWithSeconds,
                                 row.spacingWithoutSeconds),
              row.step);
}

// 558 columns: a trend window at its starting size; labels of 9-pixel
// DejaVu Sans with four digits' room between them: 69 columns with seconds,
// 52 without.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockStepTest,
    testing::Values(StepCase{"OneMinuteTenSeconds", minutes(1), 558, 69, 52, seconds(10)},
                    StepCase{"TenMinutesOneMinute", minutes(10), 558, 69, 52, minutes(1)},
                    StepCase{"OneHourTenMinutes", hours(1), 558, 69, 52, minutes(10)},
                    StepCase{"ExactlyTheSpacingIsEnough", minutes(1), 600, 100, 100, seconds(10)},
                    StepCase{"OneColumnShortTakesTheNext", minutes(1), 599, 100, 100, seconds(15)},
                    StepCase{"NarrowPlotLongerSteps", minutes(10), 240, 69, 52, minutes(5)},
                    // Labels with seconds need more room than those without:
                    // past 30 s the narrower labels fit.
                    StepCase{"SecondsNeedTheirOwnRoom", minutes(10), 2000, 101, 40, minutes(1)},
                    StepCase{"SecondsWithRoom", minutes(10), 2000, 100, 40, seconds(30)},
                    StepCase{"NoneFitsTakesTheLongest", hours(1), 4, 69, 52, hours(12)}),
    rowName<StepCase>);

struct TicksCase {
    const char* name;
    const char* zone;
    TimePoint from;
    TimePoint to;
    seconds step;
    // The labels expected, in order of time; an empty list means that no tick lies in the span.
    std::vector<std::string> labels;
};

std::ostream& operator<<(std::ostream& os, const TicksCase& c) {
    return os << c.name;
}

class ClockTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(ClockTicksTest, WholeStepsOfTheLocalClock) {
    const TicksCase& row = GetParam();
    LocalZone localZone;
    // The zone has to be in place before the first conversion, since both the ticks and the label
    // texts compared below depend on the local clock.
    localZone.use(row.zone);
    const std::vector<vantrel::ClockTick> ticks = vantrel::clockTicks(row.from, row.to, row.step);
    std::vector<std::string> labels;
    for (const vantrel::ClockTick& tick : ticks) {
        labels.push_back(tick.label);
        // Each lies on the whole step its label says: no second or part of
        // one that the label leaves out.
        EXPECT_GE(tick.time, row.from);
        EXPECT_LE(tick.time, row.to);
        EXPECT_EQ(tick.time, std::chrono::floor<seconds>(tick.time));
        EXPECT_EQ(tick.label,
                  vantrel::clockTimeText(tick.time, vantrel::stepShowsSeconds(row.step)));
        // A label without seconds must not hide any, so the full text has to end in ":00".
        if (!vantrel::stepShowsSeconds(row.step)) {
            EXPECT_EQ(vantrel::clockTimeText(tick.time, true), tick.label + ":00");
        }
    }
    EXPECT_EQ(labels, row.labels);
}

// Ticks are whole steps of the clock, not steps counted from the start of the span. A minute from
// 11:59:07.4 with a step of 10 s has its first tick at 11:59:10 and its last at 12:00:00, as
// 12:00:10 lies past the end. Across the change to summer time the clock goes from 01:59 to 03:00,
// so the tick a quarter of an hour after 01:45 is labelled 03:00 and no label falls between 02:00
// and 03:00.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockTicksTest,
    testing::Values(TicksCase{"OneMinuteWithSeconds",
                              "UTC",
                              kNoon - milliseconds(52'600),
                              kNoon + milliseconds(7'400),
                              seconds(10),
                              {"11:59:10", "11:59:20", "11:59:30", "11:59:40", "11:59:50",
                               "12:00:00"}},
                    TicksCase{"BothEndsIncluded",
                              "UTC",
                              kNoon - minutes(1),
                              kNoon,
                              seconds(30),
                              {"11:59:00", "11:59:30", "12:00:00"}},
                    TicksCase{"TenMinutesWithoutSeconds",
                              "UTC",
                              kNoon - milliseconds(592'600),
                              kNoon + milliseconds(7'400),
                              minutes(2),
                              {"11:52", "11:54", "11:56", "11:58", "12:00"}},
                    TicksCase{"OneHour",
                              "UTC",
                              kNoon - milliseconds(3'592'600),
                              kNoon + milliseconds(7'400),
                              minutes(10),
                              {"11:10", "11:20", "11:30", "11:40", "11:50", "12:00"}},
                    TicksCase{"AnotherZone",
                              kCentralEurope,
                              kNoon - milliseconds(3'592'600),
                              kNoon + milliseconds(7'400),
                              minutes(15),
                              {"13:15", "13:30", "13:45", "14:00"}},
                    // Nepal's clock leads UTC by 5:45: its whole ten minutes are five
                    // past UTC's.
                    TicksCase{"ZoneOfAQuarterHour",
                              "NPT-5:45",
                              kNoon - hours(1),
                              kNoon,
                              minutes(10),
                              {"16:50", "17:00", "17:10", "17:20", "17:30", "17:40"}},
                    TicksCase{"AcrossTheChangeToSummerTime",
                              kCentralEurope,
                              kSummerTime - minutes(30),
                              kSummerTime + minutes(30),
                              minutes(15),
                              {"01:30", "01:45", "03:00", "03:15", "03:30"}},
                    TicksCase{"NoneWhereNoWholeStepLies",
                              "UTC",
                              kNoon + milliseconds(100),
                              kNoon + milliseconds(9'900),
                              seconds(10),
                              {}}),
    rowName<TicksCase>);

// The range runs from its start up to, but not including, its end, unlike the spans of TicksCase,
// which include both ends.
struct RoundestCase {
    const char* name;
    const char* zone;
    TimePoint from;
    TimePoint to;
    TimePoint roundest;
};

std::ostream& operator<<(std::ostream& os, const RoundestCase& c) {
    return os << c.name;
}

class RoundestTimeTest : public testing::TestWithParam<RoundestCase> {};

// The answer is the earliest whole multiple of the longest step that has one in the range. From
// 12:00:01 to 12:00:07 there is no whole minute, nor a multiple of 10 s, so 12:00:05 is chosen.
TEST_P(RoundestTimeTest, OfTheLongestStepThatLiesThere) {
    const RoundestCase& row = GetParam();
    LocalZone localZone;
    localZone.use(row.zone);
    EXPECT_EQ(vantrel::roundestTime(row.from, row.to), row.roundest);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundestTimeTest,
    testing::Values(
        // A column of the hour's span, about 6.4 s.
        RoundestCase{"WholeMinute", "UTC", kNoon - milliseconds(2'500), kNoon + milliseconds(3'900),
                     kNoon},
        RoundestCase{"FiveSecondsWithoutAMinute", "UTC", kNoon + seconds(1), kNoon + seconds(7),
                     kNoon + seconds(5)},
        // A column of the ten minutes' span, about 1.1 s.
        RoundestCase{"WholeSecond", "UTC", kNoon + milliseconds(1'300), kNoon + milliseconds(2'400),
                     kNoon + seconds(2)},
        // A column of the minute's span, about 0.11 s.
        RoundestCase{"TenthOfASecond", "UTC", kNoon + milliseconds(1'330),
                     kNoon + milliseconds(1'440), kNoon + milliseconds(1'400)},
        RoundestCase{"EarliestOfSeveral", "UTC", kNoon + milliseconds(1'100),
                     kNoon + milliseconds(1'900), kNoon + milliseconds(1'100)},
        RoundestCase{"EndLeftOut", "UTC", kNoon + milliseconds(1'500), kNoon + seconds(2),
                     kNoon + milliseconds(1'500)},
        RoundestCase{"PartsOfAMillisecond", "UTC", kNoon + std::chrono::microseconds(1'200),
                     kNoon + std::chrono::microseconds(2'900), kNoon + milliseconds(2)},
        // India's clock leads UTC by 5:30: 11:30 UTC is its whole hour, 11:00
        // UTC only its half hour.
        RoundestCase{"WholeHourOfTheLocalClock", "IST-5:30", kNoon - minutes(61),
                     kNoon - minutes(29), kNoon - minutes(30)},
        RoundestCase{"EmptyGivesItsStart", "UTC", kNoon + milliseconds(1'234),
                     kNoon + milliseconds(1'234), kNoon + milliseconds(1'234)}),
    rowName<RoundestCase>);

struct GridCase {
    const char* name;
    milliseconds span;
    int columns;
    // Shifts where the columns begin on the history's clock, so that lines are also tested away
    // from column edges at round times.
    milliseconds offset;
    // The newest tick on the history's clock and on the wall clock.
    milliseconds newestTick;
    TimePoint newestClock;
    // The number of lines expected. One minute up to 12:00:07.4 with a step of 10 s has 6, from
    // 11:59:10 to 12:00:00.
    std::size_t lines;
};

std::ostream& operator<<(std::ostream& os, const GridCase& c) {
    return os << c.name;
}

class TimeGridTest : public testing::TestWithParam<GridCase> {};

// What a plot's column reads at, the roundest clock time it holds, is on a
// grid line the clock time that line's label says: a readout there agrees
// with the label to the second.
TEST_P(TimeGridTest, EachLineIsWhatItsColumnReadsAt) {
    const GridCase& row = GetParam();
    LocalZone localZone;
    localZone.use(kCentralEurope);
    // 69 and 52 are the label spacings with and without seconds. The call to clockStep below needs
    // the same pair, or its step would not be the one the lines were made with.
    const vantrel::TrendGrid grid{row.span, row.columns, row.offset};
    const std::vector<vantrel::TimeGridLine> lines =
        vantrel::timeGrid(grid, row.newestTick, row.newestClock, 69, 52);
    ASSERT_EQ(lines.size(), row.lines);

    // The newest tick sits in the rightmost column, so the plot begins row.columns - 1 columns
    // before it.
    const int64_t firstColumn = grid.column(row.newestTick) - row.columns + 1;
    const seconds step = vantrel::clockStep(row.span, row.columns, 69, 52);
    // Newest tick and newest clock time are the same moment on two clocks; other times are
    // converted from this pair.
    const auto clockOf = [&row](milliseconds tick) {
        return vantrel::clockTimeOf(tick, row.newestTick, row.newestClock);
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(lines[k].label);
        const int64_t column = grid.column(lines[k].time);
        ASSERT_GE(column, firstColumn);
        ASSERT_LE(column, firstColumn + row.columns - 1);
        ASSERT_LE(lines[k].time, row.newestTick);
        // A column reads from its start up to the start of the next. The rightmost one may reach
        // past the newest tick, so its end is cut off there, one millisecond later because the end
        // is left out and the newest time itself must stay readable.
        const TimePoint readAt = vantrel::roundestTime(
            clockOf(grid.columnStart(column)),
            std::min(clockOf(grid.columnStart(column + 1)), row.newestClock + milliseconds(1)));
        EXPECT_EQ(vantrel::clockTimeText(readAt, vantrel::stepShowsSeconds(step)), lines[k].label);
        EXPECT_EQ(readAt, std::chrono::floor<seconds>(readAt));
        if (k > 0) {
            // Line times are whole milliseconds while the wall clock may carry nanoseconds, so one
            // millisecond is left for rounding.
            EXPECT_GE(clockOf(lines[k].time) - clockOf(lines[k - 1].time), step - milliseconds(1));
        }
    }
}

// The counts follow from the step. An hour over 240 columns has 4 columns a minute: 10 minutes get
// 40, too few for 52, so the step is 15 minutes and 4 lines fit. The row across summer time ends
// exactly at 03:20; 01:20, an hour earlier, falls one column left of the plot, which leaves 01:30,
// 01:40, 01:50, 03:00, 03:10 and 03:20.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeGridTest,
    testing::Values(GridCase{"OneMinute", minutes(1), 558, milliseconds(0), milliseconds(600'000),
                             kNoon + milliseconds(7'400), 6},
                    GridCase{"OneMinuteOffsetAndALateTick", minutes(1), 558, milliseconds(47),
                             milliseconds(600'437), kNoon + std::chrono::nanoseconds(7'400'123'456),
                             6},
                    GridCase{"TenMinutes", minutes(10), 558, milliseconds(0),
                             milliseconds(3'600'000), kNoon + milliseconds(13'000), 10},
                    // The readout's complaint: lines at arbitrary seconds, labels without
                    // them. Here every line lies on a whole minute.
                    GridCase{"TenMinutesAtThirteenSeconds", minutes(10), 558, milliseconds(208),
                             milliseconds(86'413'777),
                             kNoon + std::chrono::nanoseconds(438'000'000'001), 10},
                    GridCase{"OneHour", hours(1), 558, milliseconds(3'000), milliseconds(7'200'000),
                             kNoon + milliseconds(59'999), 6},
                    GridCase{"OneHourNarrow", hours(1), 240, milliseconds(1'234),
                             milliseconds(7'200'500), kNoon + milliseconds(59'999), 4},
                    GridCase{"OneHourAcrossSummerTime", hours(1), 558, milliseconds(0),
                             milliseconds(7'200'000), kSummerTime + minutes(20), 6}),
    rowName<GridCase>);

// Tick after tick, with the wall clock jittering, stepping forwards and
// back and the span changing, the maker's grid is timeGrid's.
TEST(TimeGridMaker, TickAfterTickAsTimeGrid) {
    LocalZone localZone;
    localZone.use(kCentralEurope);
    // One maker serves the whole loop, so whatever it keeps from earlier ticks is put to the test
    // at each jump of the clock or the span.
    vantrel::TimeGridMaker maker;
    int lines = 0;
    for (int tick = 0; tick < 4000; ++tick) {
        SCOPED_TRACE(tick);
        // At tick 3000 the span drops from an hour to a minute, which also changes the step.
        const milliseconds span = tick < 3000 ? hours(1) : minutes(1);
        const vantrel::TrendGrid grid{span, 558, milliseconds(417)};
        // Each seventh tick comes 400 ms late, so the distance between ticks is not constant.
        const milliseconds newestTick(1000 * tick + (tick % 7 == 0 ? 400 : 0));
        // The wall clock jumps 90 s ahead at tick 1000 and 95.3 s back at tick 2000, from +90 s to
        // -5.3 s.
        const milliseconds stepped(tick >= 1000 && tick < 2000 ? 90'000
                                   : tick >= 2000              ? -5'300
                                                               : 0);
        // The clock starts half an hour before the change to summer time. With the 90 s added it
        // passes the change at tick 1710 instead of 1800. The remainder of 13 adds up to 12 ms of
        // jitter.
        const TimePoint newestClock =
            kSummerTime - minutes(30) + newestTick + stepped + milliseconds(tick % 13);
        const std::vector<vantrel::TimeGridLine> made =
            maker.grid(grid, newestTick, newestClock, 69, 52);
        ASSERT_EQ(made, vantrel::timeGrid(grid, newestTick, newestClock, 69, 52));
        lines += static_cast<int>(made.size());
    }
    // Two empty grids would also be equal, so an average of more than four lines a tick shows that
    // there was something to compare.
    EXPECT_GT(lines, 4000 * 4);
}

} // namespace
