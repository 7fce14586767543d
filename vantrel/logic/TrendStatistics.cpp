#include "TrendStatistics.h"

#include "LineReadings.h"

namespace vantrel {

std::optional<double> frequencyHz(uint32_t period) {
    if (period == 0) {
        return std::nullopt;
    }
    return countToFrequency(period);
}

std::optional<double> sampleValue(const LineCounts& sample, TrendQuantity quantity) {
    if (quantity == TrendQuantity::Frequency) {
        return frequencyHz(sample.period);
    }
    return dutyCyclePercent(sample.dutyLow, sample.dutyHigh);
}

} // namespace vantrel
