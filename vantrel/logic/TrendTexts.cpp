#include "vantrel/logic/TrendTexts.h"

#include "card/LinePins.h"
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

std::string trendTitle(int line, std::optional<int32_t> card) {
    std::string title =
        "Bit " + std::to_string(line) + " (Port " + brenlow::pinName(line) + ") Trend";
    if (card) {
        title += *card >= 0 ? ", Card " + std::to_string(*card) : std::string(", No Card");
    }
    return title;
}

} // namespace vantrel
