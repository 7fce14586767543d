#include "card/ReadingTexts.h"

#include "core/TextFormat.h"

namespace brenlow {

namespace {

std::string withUnit(std::string number, std::string_view unit) {
    number += unit;
    return number;
}

} // namespace

std::string dutyCycleValueText(double percent, std::string_view decimalSeparator) {
    return withUnit(fixedFloatText(percent, 2, decimalSeparator), "%");
}

std::string dutyCycleText(uint16_t dutyLow, uint16_t dutyHigh, std::string_view decimalSeparator) {
    const std::optional<double> percent = dutyCyclePercent(dutyLow, dutyHigh);
    if (!percent) {
        return std::string(kNoReading);
    }
    return dutyCycleValueText(*percent, decimalSeparator);
}

FrequencyUnit frequencyUnit(double hertz) {
    if (hertz >= kMegahertz.hertz) {
        return kMegahertz;
    }
    if (hertz >= kKilohertz.hertz) {
        return kKilohertz;
    }
    return kHertz;
}

std::string frequencyValueText(double hertz, std::string_view decimalSeparator) {
    const FrequencyUnit unit = frequencyUnit(hertz);
    double figure = 0;
    if (unit.hertz == kMegahertz.hertz) {
        constexpr double kKilohertzPerMegahertz = kMegahertz.hertz / kKilohertz.hertz;
        figure = roundHalfEven(hertz / kKilohertz.hertz) / kKilohertzPerMegahertz;
    } else {
        figure = roundHalfEven(hertz) / unit.hertz;
    }
    std::string text = generalFloatText(figure, decimalSeparator);
    text += ' ';
    text += unit.name;
    return text;
}

std::string frequencyText(uint32_t period, std::string_view decimalSeparator) {
    if (period == 0) {
        return std::string(kNoReading);
    }
    return frequencyValueText(frequencyOfPeriod(period), decimalSeparator);
}

std::string pulseDurationText(uint16_t count) {
    // Whole microseconds, so the rounding to whole units is exact in integers
    // (and a duration never lies on a half millisecond): this runs for two
    // boxes of every changed line on every poll.
    const uint32_t us = pulseMicroseconds(count);
    if (us > 1000) {
        return withUnit(decimalText((us + 500) / 1000), "ms");
    }
    return withUnit(decimalText(us), "\u00b5s");
}

LineReadingTexts lineReadingTexts(const LineCounts& counts, std::string_view decimalSeparator) {
    return {dutyCycleText(counts.dutyLow, counts.dutyHigh, decimalSeparator),
            frequencyText(counts.period, decimalSeparator), pulseDurationText(counts.lowPulse),
            pulseDurationText(counts.highPulse)};
}

} // namespace brenlow
