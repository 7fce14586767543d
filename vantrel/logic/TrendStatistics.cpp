#include "TrendStatistics.h"

#include "LineReadings.h"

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

} // namespace vantrel
