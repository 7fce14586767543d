#include "card/LineCounts.h"

#include "card/CardRegisters.h"
#include "kestly/kestly.h"

namespace brenlow {

LineCounts readLineCounts(int32_t card, int line) {
    const uint32_t base = lineBlockBase(line);
    LineCounts counts;
    counts.dutyLow = RelInPort(card, base + lineRegister::kDutyLow);
    counts.dutyHigh = RelInPort(card, base + lineRegister::kDutyHigh);
    counts.period = RelInPortL(card, base + lineRegister::kPeriod);
    counts.lowPulse = RelInPort(card, base + lineRegister::kLowPulse);
    counts.highPulse = RelInPort(card, base + lineRegister::kHighPulse);
    return counts;
}

double frequencyOfPeriod(uint32_t ticks, double unitHz) {
    if (ticks == 0) {
        return 0.0;
    }
    // The clock's rate in the unit is exact for Hz and kHz, so the result is
    // rounded once.
    return kClockHz / unitHz / static_cast<double>(ticks);
}

double ticksToMicroseconds(int64_t ticks) {
    return static_cast<double>(ticks) * 1e6 / kClockHz;
}

std::optional<double> dutyCycleRatio(uint16_t dutyLow, uint16_t dutyHigh) {
    if (dutyHigh == 0) {
        return std::nullopt;
    }
    // The sum is an integer (it cannot overflow: both are 16-bit); the rest is
    // floating point.
    const int sum = dutyLow + dutyHigh;
    return static_cast<double>(dutyHigh) / static_cast<double>(sum);
}

std::optional<double> dutyCyclePercent(uint16_t dutyLow, uint16_t dutyHigh) {
    // Divided before it is scaled: the other order can differ in the last bit
    // and so tip a value that lies on a half at two decimals.
    const auto ratio = dutyCycleRatio(dutyLow, dutyHigh);
    if (!ratio) {
        return std::nullopt;
    }
    return *ratio * 100.0;
}

uint32_t pulseMicroseconds(uint16_t count) {
    return count * kPulseStepMicroseconds;
}

double pulseSeconds(uint16_t count) {
    return pulseMicroseconds(count) / 1e6;
}

LineValues lineValues(const LineCounts& counts) {
    LineValues values;
    values.dutyPercent = dutyCyclePercent(counts.dutyLow, counts.dutyHigh);
    if (counts.period != 0) {
        values.frequencyHz = frequencyOfPeriod(counts.period);
    }
    values.lowSeconds = pulseSeconds(counts.lowPulse);
    values.highSeconds = pulseSeconds(counts.highPulse);
    return values;
}

} // namespace brenlow
