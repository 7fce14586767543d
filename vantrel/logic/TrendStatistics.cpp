#include "TrendStatistics.h"

#include "LineReadings.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

std::optional<double> frequencyHz(uint32_t period) {
    if (period == 0) {
        return std::nullopt;
    }
    return CountToFrequency(period);
}

std::optional<double> dutyCyclePercent(uint16_t dutyLow, uint16_t dutyHigh) {
    if (dutyHigh == 0) {
        return std::nullopt;
    }
    // Divided before it is scaled, in this order, so that a value is the very
    // one the panel rounds to two decimals.
    const int sum = dutyLow + dutyHigh;
    return static_cast<double>(dutyHigh) / static_cast<double>(sum) * 100.0;
}

std::optional<double> sampleValue(const LineSample& sample, TrendQuantity quantity) {
    if (quantity == TrendQuantity::Frequency) {
        return frequencyHz(sample.period);
    }
    return dutyCyclePercent(sample.dutyLow, sample.dutyHigh);
}

SpanStatistics spanStatistics(const TrendHistory& history, int line, TrendQuantity quantity,
                              std::size_t firstTick) {
    SpanStatistics stats;
    const std::size_t first = std::max(firstTick, history.cardStart());
    const std::size_t end = history.size();
    if (first >= end) {
        return stats;
    }
    double sum = 0.0;
    std::size_t readings = 0;
    std::optional<double> previous;
    for (std::size_t tick = first; tick < end; ++tick) {
        const std::optional<double> value = sampleValue(history.sample(tick, line), quantity);
        if (history.join(tick) != TickJoin::Continues) {
            previous.reset();
        }
        if (!value) {
            previous.reset();
            continue;
        }
        const double v = *value;
        if (readings == 0) {
            stats.minimum = v;
            stats.maximum = v;
        } else {
            stats.minimum = std::min(*stats.minimum, v);
            stats.maximum = std::max(*stats.maximum, v);
        }
        if (previous) {
            stats.largestStep = std::max(stats.largestStep.value_or(0.0), std::abs(v - *previous));
        }
        sum += v;
        ++readings;
        previous = v;
    }
    if (readings > 0) {
        stats.mean = sum / static_cast<double>(readings);
    }
    stats.current = sampleValue(history.sample(end - 1, line), quantity);
    return stats;
}

} // namespace vantrel
