// One line's measurement counts: the five registers of its block, read in the
// order the card expects, and the physical values they stand for. The card,
// the line and the decimal separator are always parameters.
#pragma once

#include <cstdint>
#include <optional>

namespace brenlow {

// A line's five raw counts, as one poll reads them (12 bytes: the trend
// history keeps one a line a poll, and readings are made from it on demand).
struct LineCounts {
    // Ticks of the card's clock in one period; 0 when the line has no signal.
    uint32_t period = 0;
    // Low and high pulse durations, in pulse steps.
    uint16_t lowPulse = 0;
    uint16_t highPulse = 0;
    // The low and high shares of one period; no duty while the high one is 0.
    uint16_t dutyLow = 0;
    uint16_t dutyHigh = 0;

    bool operator==(const LineCounts&) const = default;
};

// Reads line `line` (0-23) of `card`: the low then the high duty count, the
// period (32 bits), the low then the high pulse count. Five reads in this
// order and no register space selection: the measurement blocks are read in
// whichever space the card has selected.
LineCounts readLineCounts(int32_t card, int line);

// Frequency of a period of `ticks` clock ticks, in Hz or, with unitHz 1000,
// in kHz: the clock's rate over the ticks in one division, so 125 ticks give
// exactly 1 MHz and 3 give 41666.666... kHz correctly rounded. 0 for 0 ticks.
double frequencyOfPeriod(uint32_t ticks, double unitHz = 1.0);

// Length of `ticks` clock ticks in microseconds (1250 ticks: 10 us).
double ticksToMicroseconds(int64_t ticks);

// high / (low + high), 0 to 1; nothing when the high count is 0 (no signal).
std::optional<double> dutyCycleRatio(uint16_t dutyLow, uint16_t dutyHigh);

// dutyCycleRatio * 100.
std::optional<double> dutyCyclePercent(uint16_t dutyLow, uint16_t dutyHigh);

// A pulse count in whole microseconds, and in seconds: the double nearest the
// exact decimal (625 counts: exactly 0.005).
uint32_t pulseMicroseconds(uint16_t count);
double pulseSeconds(uint16_t count);

// The physical values of a line's counts; nothing where the line has none.
struct LineValues {
    std::optional<double> dutyPercent;
    std::optional<double> frequencyHz;
    double lowSeconds = 0;
    double highSeconds = 0;
};
LineValues lineValues(const LineCounts& counts);

} // namespace brenlow
