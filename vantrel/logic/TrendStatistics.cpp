#include "vantrel/logic/TrendStatistics.h"

#include "card/ReadingTexts.h"

namespace vantrel {

std::optional<double> frequencyHz(uint32_t period) {
    if (period == 0) {
        return std::nullopt;
    }
    return brenlow::frequencyOfPeriod(period);
}

std::optional<double> sampleValue(const brenlow::LineCounts& sample, TrendQuantity quantity) {
    if (quantity == TrendQuantity::Frequency) {
        return frequencyHz(sample.period);
    }
    return brenlow::dutyCyclePercent(sample.dutyLow, sample.dutyHigh);
}

} // namespace vantrel
