#include "TrendTexts.h"

#include "TextFormat.h"

namespace vantrel {

std::string frequencyValueText(double hertz, std::string_view decimalSep) {
    std::string text;
    if (hertz >= 1'000'000.0) {
        const double kHz = brenlow::roundHalfEven(hertz / 1000.0);
        text = brenlow::generalFloatText(kHz / 1000.0, decimalSep);
        text += " MHz";
        return text;
    }
    const double hz = brenlow::roundHalfEven(hertz);
    if (hertz >= 1000.0) {
        text = brenlow::generalFloatText(hz / 1000.0, decimalSep);
        text += " KHz";
        return text;
    }
    text = brenlow::generalFloatText(hz, decimalSep);
    text += " Hz";
    return text;
}

std::string dutyCycleValueText(double percent, std::string_view decimalSep) {
    std::string text = brenlow::fixedFloatText(percent, 2, decimalSep);
    text += '%';
    return text;
}

std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSep) {
    if (!value) {
        return "- -";
    }
    if (quantity == TrendQuantity::Frequency) {
        return frequencyValueText(*value, decimalSep);
    }
    return dutyCycleValueText(*value, decimalSep);
}

} // namespace vantrel
