#include "LineMonitor.h"

#include <utility>

namespace vantrel {

unsigned LineMonitor::update(int32_t card, int line, std::string_view decimalSeparator) {
    const DutyCounts newDuty = readDutyCounts(card, line);
    const uint32_t newPeriod = readPeriodCount(card, line);
    const PulseCounts newPulses = readPulseCounts(card, line);

    const bool all = !haveCounts || decimalSeparator != lastSeparator;
    if (all) {
        lastSeparator.assign(decimalSeparator);
        haveCounts = true;
    }
    unsigned changed = 0;
    if (all || newDuty != duty) {
        duty = newDuty;
        changed |= store(LineText::DutyCycle, dutyCycleText(duty.low, duty.high, decimalSeparator));
    }
    if (all || newPeriod != period) {
        period = newPeriod;
        changed |= store(LineText::Frequency, frequencyText(period, decimalSeparator));
    }
    if (all || newPulses.low != pulses.low) {
        changed |= store(LineText::LowPulse, pulseDurationText(newPulses.low));
    }
    if (all || newPulses.high != pulses.high) {
        changed |= store(LineText::HighPulse, pulseDurationText(newPulses.high));
    }
    pulses = newPulses;
    return changed;
}

unsigned LineMonitor::store(LineText which, std::string newText) {
    std::string& shown = texts[static_cast<std::size_t>(which)];
    if (newText == shown) {
        return 0;
    }
    shown = std::move(newText);
    return bit(which);
}

} // namespace vantrel
