#include "vantrel/logic/TrendScale.h"

#include "core/TextFormat.h"
#include "vantrel/logic/TrendTexts.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vantrel {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using TimePoint = std::chrono::system_clock::time_point;

// The local clock's lead on UTC at `time` (TZ), daylight saving included.
nanoseconds localOffset(TimePoint time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    return std::chrono::seconds(local.tm_gmtoff);
}

// Division rounding toward plus infinity, for a positive divisor.
int64_t ceilDivide(int64_t numerator, int64_t divisor) {
    const int64_t quotient = numerator / divisor;
    return numerator % divisor > 0 ? quotient + 1 : quotient;
}

// The first instant after `from`, up to `to`, at which the local clock's
// offset is no longer `offset`; it changes there and nowhere before.
TimePoint offsetChange(TimePoint from, TimePoint to, nanoseconds offset) {
    while (to - from > nanoseconds(1)) {
        const TimePoint middle = from + (to - from) / 2;
        if (localOffset(middle) == offset) {
            from = middle;
        } else {
            to = middle;
        }
    }
    return to;
}

// The first time at or after `time` that the local clock shows as a whole
// multiple of `unit`. Where the clock's offset changes before that multiple
// (to or from daylight saving), the first multiple after the change.
TimePoint nextMultiple(TimePoint time, nanoseconds unit) {
    for (;;) {
        const nanoseconds offset = localOffset(time);
        const nanoseconds local =
            unit * ceilDivide((time.time_since_epoch() + offset).count(), unit.count());
        const TimePoint candidate(std::chrono::duration_cast<TimePoint::duration>(local - offset));
        if (localOffset(candidate) == offset) {
            return candidate;
        }
        time = offsetChange(time, candidate, offset);
    }
}

} // namespace

AxisScale axisScale(double lowest, double highest, int maxSteps, std::string_view decimalSep) {
    if (highest < lowest) {
        std::swap(lowest, highest);
    }
    if (highest == lowest) {
        const double margin = lowest == 0.0 ? 1.0 : std::abs(lowest) / 100.0;
        lowest -= margin;
        highest += margin;
    }
    const int steps = std::max(maxSteps, 1);
    // Starting from the power of ten below the rough step, the first round
    // step whose rounded-out bounds need no more than `steps` steps.
    const double power = std::pow(10.0, std::floor(std::log10((highest - lowest) / steps)));
    double step = power;
    double first = 0.0;
    double last = 0.0;
    for (int k = 0;; ++k) {
        constexpr double kRoundSteps[] = {1.0, 2.0, 5.0};
        step = power * kRoundSteps[k % 3] * std::pow(10.0, k / 3);
        first = std::floor(lowest / step);
        last = std::ceil(highest / step);
        if (last - first <= steps) {
            break;
        }
    }
    // A step of 0.2 needs one decimal, 0.05 two, 5 none.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));

    AxisScale scale;
    scale.low = first * step;
    scale.high = last * step;
    for (double k = first; k <= last; k += 1.0) {
        const double value = k * step;
        scale.ticks.push_back({value, brenlow::fixedFloatText(value, decimals, decimalSep)});
    }
    return scale;
}

bool stepShowsSeconds(std::chrono::seconds step) {
    return step < std::chrono::minutes(1);
}

std::chrono::seconds clockStep(milliseconds span, int columns, int spacingWithSeconds,
                               int spacingWithoutSeconds) {
    for (const std::chrono::seconds step : kClockSteps) {
        const int needed = stepShowsSeconds(step) ? spacingWithSeconds : spacingWithoutSeconds;
        // Columns between two lines, compared without rounding.
        if (milliseconds(step).count() * columns >= int64_t{needed} * span.count()) {
            return step;
        }
    }
    return kClockSteps.back();
}

std::vector<ClockTick> clockTicks(TimePoint from, TimePoint to, std::chrono::seconds step) {
    std::vector<ClockTick> ticks;
    const bool withSeconds = stepShowsSeconds(step);
    for (TimePoint time = nextMultiple(from, step); time <= to;
         time = nextMultiple(time + nanoseconds(1), step)) {
        ticks.push_back({time, clockTimeText(time, withSeconds)});
    }
    return ticks;
}

TimePoint roundestTime(TimePoint from, TimePoint to) {
    for (auto step = kClockSteps.rbegin(); step != kClockSteps.rend(); ++step) {
        const TimePoint time = nextMultiple(from, *step);
        if (time < to) {
            return time;
        }
    }
    for (const milliseconds unit : {milliseconds(100), milliseconds(10), milliseconds(1)}) {
        const TimePoint time = nextMultiple(from, unit);
        if (time < to) {
            return time;
        }
    }
    return from;
}

std::vector<TimeGridLine> timeGrid(const TrendGrid& grid, milliseconds newestTick,
                                   TimePoint newestClock, int spacingWithSeconds,
                                   int spacingWithoutSeconds) {
    return TimeGridMaker().grid(grid, newestTick, newestClock, spacingWithSeconds,
                                spacingWithoutSeconds);
}

const std::vector<TimeGridLine>& TimeGridMaker::grid(const TrendGrid& grid, milliseconds newestTick,
                                                     TimePoint newestClock, int spacingWithSeconds,
                                                     int spacingWithoutSeconds) {
    const int64_t firstColumn = grid.column(newestTick) - grid.columns + 1;
    const TimePoint leftEdge = newestClock - (newestTick - grid.columnStart(firstColumn));
    const std::chrono::seconds newStep =
        clockStep(grid.span, grid.columns, spacingWithSeconds, spacingWithoutSeconds);
    if (newStep != step || leftEdge < from || newestClock > to) {
        step = newStep;
        from = leftEdge;
        to = newestClock + grid.span;
        ticks = clockTicks(from, to, step);
    }
    lines.clear();
    for (const ClockTick& tick : ticks) {
        if (tick.time >= leftEdge && tick.time <= newestClock) {
            // The tick lies in the column whose clock times hold it: the one
            // of the whole millisecond at or before it.
            lines.push_back({newestTick + std::chrono::floor<milliseconds>(tick.time - newestClock),
                             tick.label});
        }
    }
    return lines;
}

} // namespace vantrel
