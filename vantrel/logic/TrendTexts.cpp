#include "TrendTexts.h"

#include "LineReadings.h"

namespace vantrel {

std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator) {
    if (!value) {
        return "- -";
    }
    if (quantity == TrendQuantity::Frequency) {
        return frequencyValueText(*value, decimalSeparator);
    }
    return dutyCycleValueText(*value, decimalSeparator);
}

} // namespace vantrel
