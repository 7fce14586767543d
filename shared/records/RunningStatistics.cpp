/*
 * Folds values one at a time into a few running figures; no value is kept, so the getters work
 * from these alone.
 */
#include "records/RunningStatistics.h"

#include <algorithm>
#include <cmath>

namespace brenlow {

void RunningStatistics::add(std::optional<double> value) {
    if (!value) {
        ++missingCount;
        return;
    }
    const double x = *value;
    ++valueCount;
    // The first value sets the reference for deviations; squares and deviation rightly stay 0.
    if (valueCount == 1) {
        first = lowest = highest = runningMean = x;
        return;
    }
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
    // One factor uses the old mean, the other the new, so the order matters: 2 then 4 gives delta
    // 2, mean 3, squares 2 * 1 = 2.
    const double delta = x - runningMean;
    runningMean += delta / static_cast<double>(valueCount);
    squares += delta * (x - runningMean);
    // Strictly greater, so the earlier of two equal deviations stays: 10, 7, 13 keeps -3.
    if (std::abs(x - first) > std::abs(deviation)) {
        deviation = x - first;
    }
}

std::optional<double> RunningStatistics::minimum() const {
    return valueCount > 0 ? std::optional(lowest) : std::nullopt;
}

std::optional<double> RunningStatistics::maximum() const {
    return valueCount > 0 ? std::optional(highest) : std::nullopt;
}

std::optional<double> RunningStatistics::mean() const {
    return valueCount > 0 ? std::optional(runningMean) : std::nullopt;
}

std::optional<double> RunningStatistics::standardDeviation() const {
    if (valueCount == 0) {
        return std::nullopt;
    }
    if (valueCount == 1) {
        return 0.0;
    }
    return std::sqrt(squares / static_cast<double>(valueCount - 1));
}

std::optional<double> RunningStatistics::largestDeviation() const {
    return valueCount > 0 ? std::optional(deviation) : std::nullopt;
}

} // namespace brenlow
