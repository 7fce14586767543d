// The axes of a trend plot: the value axis, its bounds and labelled ticks on
// round steps, and the time axis, its grid on whole steps of the clock.
#pragma once

#include "vantrel/logic/TrendTrace.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct AxisTick {
    double value = 0.0;
    std::string label;

    bool operator==(const AxisTick&) const = default;
};

struct AxisScale {
    double low = 0.0;
    double high = 0.0;
    // From low to high, every step; their labels have as many decimals as
    // the step needs and the given separator.
    std::vector<AxisTick> ticks;

    bool operator==(const AxisScale&) const = default;
};

// An axis holding every value from lowest to highest, its bounds on
// multiples of a step of 1, 2 or 5 times a power of ten, with at most
// maxSteps steps (at least 1). A flat series (lowest == highest) gets an axis
// of 1 % either side of its value (1 either side of 0), so its line lies in
// the middle rather than on an edge.
AxisScale axisScale(double lowest, double highest, int maxSteps, std::string_view decimalSep);

// The steps a time axis takes, shortest first: its lines lie on the whole
// multiples of the step on the local clock (14:05:10, 14:05:20, ...).
inline constexpr std::array<std::chrono::seconds, 17> kClockSteps{
    std::chrono::seconds(1),  std::chrono::seconds(2),  std::chrono::seconds(5),
    std::chrono::seconds(10), std::chrono::seconds(15), std::chrono::seconds(30),
    std::chrono::minutes(1),  std::chrono::minutes(2),  std::chrono::minutes(5),
    std::chrono::minutes(10), std::chrono::minutes(15), std::chrono::minutes(30),
    std::chrono::hours(1),    std::chrono::hours(2),    std::chrono::hours(3),
    std::chrono::hours(6),    std::chrono::hours(12)};

// Whether the labels of a step show seconds: those of steps under a minute.
bool stepShowsSeconds(std::chrono::seconds step);

// The shortest of kClockSteps whose lines lie at least the given number of
// columns apart when `span` is shown on `columns` columns: at least
// spacingWithSeconds for a step whose labels show seconds, spacingWithout-
// Seconds for the others. The longest when none does.
std::chrono::seconds clockStep(std::chrono::milliseconds span, int columns, int spacingWithSeconds,
                               int spacingWithoutSeconds);

struct ClockTick {
    std::chrono::system_clock::time_point time;
    // The clock time as clockTimeText shows it, to the step's precision.
    std::string label;

    bool operator==(const ClockTick&) const = default;
};

// Every whole multiple of `step` on the local clock (TZ) from `from` to `to`,
// both included, oldest first: exactly the time its label says.
std::vector<ClockTick> clockTicks(std::chrono::system_clock::time_point from,
                                  std::chrono::system_clock::time_point to,
                                  std::chrono::seconds step);

// The roundest time from `from` up to but not including `to`: a whole
// multiple, on the local clock, of the longest of kClockSteps, else of
// 100 ms, 10 ms or 1 ms, that lies there (the earliest of several); `from`
// when nothing does. What a plot's column reads at: the time of a grid line
// in the column of that line.
std::chrono::system_clock::time_point roundestTime(std::chrono::system_clock::time_point from,
                                                   std::chrono::system_clock::time_point to);

// A line of a plot's time grid: its time on the history's clock and its
// label, the clock time it stands for.
struct TimeGridLine {
    std::chrono::milliseconds time{0};
    std::string label;

    bool operator==(const TimeGridLine&) const = default;
};

// The time grid of a plot with the columns of `grid`, whose newest tick, at
// `newestTick` on the history's clock, was at clock time `newestClock`: the
// clockTicks of the plot's clockStep (spacings as there) from the plot's
// left edge to the newest tick, each on the history's clock in the column
// whose clock times hold it.
std::vector<TimeGridLine> timeGrid(const TrendGrid& grid, std::chrono::milliseconds newestTick,
                                   std::chrono::system_clock::time_point newestClock,
                                   int spacingWithSeconds, int spacingWithoutSeconds);

// timeGrid for one plot tick after tick: the clock ticks are worked out for a
// span ahead at a time and only placed on the history's clock each tick, so
// the local clock's offset is looked up once a span rather than for every
// line of every tick. The same lines as timeGrid, kept until the next call.
class TimeGridMaker {
public:
    const std::vector<TimeGridLine>& grid(const TrendGrid& grid,
                                          std::chrono::milliseconds newestTick,
                                          std::chrono::system_clock::time_point newestClock,
                                          int spacingWithSeconds, int spacingWithoutSeconds);

private:
    std::chrono::seconds step{0};
    // The clock times the ticks were worked out for, both included.
    std::chrono::system_clock::time_point from;
    std::chrono::system_clock::time_point to;
    std::vector<ClockTick> ticks;
    // The lines of the last call, their room kept for the next.
    std::vector<TimeGridLine> lines;
};

} // namespace vantrel
