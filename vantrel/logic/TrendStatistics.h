// What a trend shows of one line: the value of each sample, with "- -"
// readings as no value, and what the statistics of a span hold.
#pragma once

#include "vantrel/logic/TrendHistory.h"

#include <cstdint>
#include <optional>

namespace vantrel {

enum class TrendQuantity { Frequency, DutyCycle };

// The frequency in Hz of a period count (brenlow::frequencyOfPeriod); nothing when the
// period is 0, where the panel shows "- -".
std::optional<double> frequencyHz(uint32_t period);

// The frequency or the duty cycle (brenlow::dutyCyclePercent) of one line's counts.
std::optional<double> sampleValue(const brenlow::LineCounts& sample, TrendQuantity quantity);

// Each value is missing when the span holds no reading (only "- -"), the
// largest step also when no two readings are neighbours.
struct SpanStatistics {
    // The newest tick's value: missing when it read "- -".
    std::optional<double> current;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> mean;
    // The largest difference, either way, between two readings of
    // neighbouring ticks. Ticks on either side of a "- -" reading or a pause
    // are not neighbours: a dropout is a gap, not a step to zero and back.
    std::optional<double> largestStep;

    bool operator==(const SpanStatistics&) const = default;
};

} // namespace vantrel
