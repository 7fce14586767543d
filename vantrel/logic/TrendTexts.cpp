#include "vantrel/logic/TrendTexts.h"

#include "card/ReadingTexts.h"

namespace vantrel {

std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator) {
    if (!value) {
        return "- -";
    }
    if (quantity == TrendQuantity::Frequency) {
        return brenlow::frequencyValueText(*value, decimalSeparator);
    }
    return brenlow::dutyCycleValueText(*value, decimalSeparator);
}

} // namespace vantrel
