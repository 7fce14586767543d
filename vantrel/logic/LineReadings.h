// The readings of one line: which of its measurement registers are read, in
// which order, and how the raw counts become the four texts of a line panel.
// Plain functions over the card driver; the card, the line and the decimal
// separator are always parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// 'A' for lines 0-7, 'B' for 8-15, 'C' for 16-23.
char portLetter(int line);

// Frequency in Hz of a period count, one count being 8 ns; 0 when the count
// is 0. Computed as 125,000,000 / count so that 125 counts give exactly
// 1 MHz and 125000 exactly 1 kHz, which decides the unit.
double countToFrequency(uint32_t period);

// high / (low + high) * 100; nothing when the high count is 0, where the
// panel shows "- -".
std::optional<double> dutyCyclePercent(uint16_t dutyLow, uint16_t dutyHigh);

// A duty cycle in percent with two decimals and "%".
std::string dutyCycleValueText(double percent, std::string_view decimalSeparator);

// "- -" when the high count is 0, else dutyCycleValueText of dutyCyclePercent.
std::string dutyCycleText(uint16_t dutyLow, uint16_t dutyHigh, std::string_view decimalSeparator);

// A frequency in Hz: MHz from 1,000,000 Hz and KHz from 1000 Hz (both
// inclusive) with the kHz or Hz figure rounded to an integer halves to even,
// else whole Hz. 0 is "0 Hz": a trend's step or difference can be nothing.
std::string frequencyValueText(double hertz, std::string_view decimalSeparator);

// "- -" for no frequency, else frequencyValueText of countToFrequency.
std::string frequencyText(uint32_t period, std::string_view decimalSeparator);

// A pulse count is in steps of 8 us: above 1000 us the duration is shown in
// whole ms (halves away from zero), otherwise in whole us ("µs", UTF-8). No
// decimals, so no separator.
std::string pulseDurationText(uint16_t count);

// A line's five raw counts, as one poll read them: kept by the trend history
// (12 bytes a line a tick), whose readings are made from them on demand.
struct LineCounts {
    uint32_t period = 0;
    uint16_t lowPulse = 0;
    uint16_t highPulse = 0;
    uint16_t dutyLow = 0;
    uint16_t dutyHigh = 0;

    bool operator==(const LineCounts&) const = default;
};

struct DutyCounts {
    uint16_t low = 0;
    uint16_t high = 0;
    bool operator==(const DutyCounts&) const = default;
};

struct PulseCounts {
    uint16_t low = 0;
    uint16_t high = 0;
    bool operator==(const PulseCounts&) const = default;
};

// The register reads of one line, in the order the card expects them: the
// low then the high duty count; the period (32 bits); the low then the high
// pulse count. No register space is selected.
DutyCounts readDutyCounts(int32_t card, int line);
uint32_t readPeriodCount(int32_t card, int line);
PulseCounts readPulseCounts(int32_t card, int line);

struct PulseDurationTexts {
    std::string low;
    std::string high;
};

// The three readings: read the line's registers, return the texts.
std::string readDutyCycle(int32_t card, int line, std::string_view decimalSeparator);
std::string readFrequency(int32_t card, int line, std::string_view decimalSeparator);
PulseDurationTexts readPulseDurations(int32_t card, int line);

} // namespace vantrel
