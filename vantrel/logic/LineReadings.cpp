#include "LineReadings.h"

#include "CardRegisters.h"
#include "TextFormat.h"
#include "kestly.h"

namespace vantrel {

namespace {

namespace reg = brenlow::lineRegister;

// Durations are worked out in whole microseconds, which the pulse step is.
constexpr auto kPulseStepMicroseconds = static_cast<uint32_t>(brenlow::kPulseStepMicroseconds);
static_assert(kPulseStepMicroseconds == brenlow::kPulseStepMicroseconds);

const char* const kNoReading = "- -";

std::string withUnit(std::string number, std::string_view unit) {
    number += unit;
    return number;
}

} // namespace

char portLetter(int line) {
    return static_cast<char>('A' + line / brenlow::kLinesPerPort);
}

double countToFrequency(uint32_t period) {
    if (period == 0) {
        return 0.0;
    }
    return brenlow::kMeasurementClockHz / static_cast<double>(period);
}

std::optional<double> dutyCyclePercent(uint16_t dutyLow, uint16_t dutyHigh) {
    if (dutyHigh == 0) {
        return std::nullopt;
    }
    // The sum is an integer (it cannot overflow: both are 16-bit); the rest is
    // floating point, divided before it is scaled: the other order can differ
    // in the last bit and so tip a value that lies on a half at two decimals.
    const int sum = dutyLow + dutyHigh;
    return static_cast<double>(dutyHigh) / static_cast<double>(sum) * 100.0;
}

std::string dutyCycleValueText(double percent, std::string_view decimalSeparator) {
    return withUnit(brenlow::fixedFloatText(percent, 2, decimalSeparator), "%");
}

std::string dutyCycleText(uint16_t dutyLow, uint16_t dutyHigh, std::string_view decimalSeparator) {
    const std::optional<double> percent = dutyCyclePercent(dutyLow, dutyHigh);
    if (!percent) {
        return kNoReading;
    }
    return dutyCycleValueText(*percent, decimalSeparator);
}

std::string frequencyValueText(double hertz, std::string_view decimalSeparator) {
    if (hertz >= 1'000'000.0) {
        const double kHz = brenlow::roundHalfEven(hertz / 1000.0);
        return withUnit(brenlow::generalFloatText(kHz / 1000.0, decimalSeparator), " MHz");
    }
    const double hz = brenlow::roundHalfEven(hertz);
    if (hertz >= 1000.0) {
        return withUnit(brenlow::generalFloatText(hz / 1000.0, decimalSeparator), " KHz");
    }
    return withUnit(brenlow::generalFloatText(hz, decimalSeparator), " Hz");
}

std::string frequencyText(uint32_t period, std::string_view decimalSeparator) {
    if (period == 0) {
        return kNoReading;
    }
    return frequencyValueText(countToFrequency(period), decimalSeparator);
}

std::string pulseDurationText(uint16_t count) {
    // Whole microseconds, so the rounding to whole units is exact in integers
    // (and a duration never lies on a half millisecond): this runs for two
    // boxes of every changed line on every poll.
    const uint32_t us = count * kPulseStepMicroseconds;
    if (us > 1000) {
        return withUnit(brenlow::decimalText((us + 500) / 1000), "ms");
    }
    return withUnit(brenlow::decimalText(us), "\u00b5s");
}

DutyCounts readDutyCounts(int32_t card, int line) {
    const uint32_t base = brenlow::lineBlockBase(line);
    DutyCounts counts;
    counts.low = RelInPort(card, base + reg::kDutyLow);
    counts.high = RelInPort(card, base + reg::kDutyHigh);
    return counts;
}

uint32_t readPeriodCount(int32_t card, int line) {
    return RelInPortL(card, brenlow::lineBlockBase(line) + uint32_t{reg::kPeriod});
}

PulseCounts readPulseCounts(int32_t card, int line) {
    const uint32_t base = brenlow::lineBlockBase(line);
    PulseCounts counts;
    counts.low = RelInPort(card, base + reg::kLowPulse);
    counts.high = RelInPort(card, base + reg::kHighPulse);
    return counts;
}

std::string readDutyCycle(int32_t card, int line, std::string_view decimalSeparator) {
    const DutyCounts counts = readDutyCounts(card, line);
    return dutyCycleText(counts.low, counts.high, decimalSeparator);
}

std::string readFrequency(int32_t card, int line, std::string_view decimalSeparator) {
    return frequencyText(readPeriodCount(card, line), decimalSeparator);
}

PulseDurationTexts readPulseDurations(int32_t card, int line) {
    const PulseCounts counts = readPulseCounts(card, line);
    return {pulseDurationText(counts.low), pulseDurationText(counts.high)};
}

} // namespace vantrel
