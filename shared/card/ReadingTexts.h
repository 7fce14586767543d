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

// A unit a frequency is shown in, as the panels spell it.
struct FrequencyUnit {
    std::string_view name;
    // Hz in one unit.
    double hertz = 1.0;

    bool operator==(const FrequencyUnit&) const = default;
};
inline constexpr FrequencyUnit kHertz{"Hz", 1.0};
inline constexpr FrequencyUnit kKilohertz{"KHz", 1000.0};
inline constexpr FrequencyUnit kMegahertz{"MHz", 1'000'000.0};

// The unit `hertz` is shown in: MHz from 1,000,000 Hz, KHz from 1000 Hz
// (both inclusive), else Hz.
FrequencyUnit frequencyUnit(double hertz);

// A frequency in Hz, in frequencyUnit's unit: MHz and KHz with the kHz or Hz
// figure rounded to an integer halves to even, else whole Hz. 0 is "0 Hz": a
// trend's step or difference can be nothing.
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
