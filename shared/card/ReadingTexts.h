// The four texts of a line's readings, as the measurement tool shows them and
// brenlow prints them.
#pragma once

#include "card/LineCounts.h"

#include <string>
#include <string_view>

namespace brenlow {

// What a reading shows when the line has none.
inline constexpr std::string_view kNoReading = "- -";

// A duty cycle in percent with two decimals and "%".
std::string dutyCycleValueText(double percent, std::string_view decimalSeparator);

// kNoReading when the high count is 0, else dutyCycleValueText of
// dutyCyclePercent.
std::string dutyCycleText(uint16_t dutyLow, uint16_t dutyHigh, std::string_view decimalSeparator);

// A frequency in Hz: MHz from 1,000,000 Hz and KHz from 1000 Hz (both
// inclusive) with the kHz or Hz figure rounded to an integer halves to even,
// else whole Hz. 0 is "0 Hz": a trend's step or difference can be nothing.
std::string frequencyValueText(double hertz, std::string_view decimalSeparator);

// kNoReading for a period of 0 ticks, else frequencyValueText of
// frequencyOfPeriod.
std::string frequencyText(uint32_t period, std::string_view decimalSeparator);

// A pulse duration: above 1000 us in whole ms (halves away from zero),
// otherwise in whole us ("µs", UTF-8). No decimals, so no separator.
std::string pulseDurationText(uint16_t count);

// The four texts of one line's counts.
struct LineReadingTexts {
    std::string dutyCycle;
    std::string frequency;
    std::string lowPulse;
    std::string highPulse;

    bool operator==(const LineReadingTexts&) const = default;
};
LineReadingTexts lineReadingTexts(const LineCounts& counts, std::string_view decimalSeparator);

} // namespace brenlow
