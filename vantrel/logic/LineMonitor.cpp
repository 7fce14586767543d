/*
 * Formats a line's texts only when the counts behind them have moved. update() compares a fresh
 * reading with the last one field by field, makes the texts whose inputs differ, and hands each to
 * store(). That compares the text itself, so a bit is returned only when what is shown really
 * changes.
 */
#include "vantrel/logic/LineMonitor.h"

#include "card/ReadingTexts.h"

#include <utility>

namespace vantrel {

unsigned LineMonitor::update(int32_t card, int line, std::string_view decimalSeparator) {
    const brenlow::LineCounts read = brenlow::readLineCounts(card, line);

    // The first call cannot rely on the comparisons below: a card reading of zeros would equal the
    // initial counts and leave the texts empty.
    const bool all = !haveCounts || decimalSeparator != lastSeparator;
    if (all) {
        lastSeparator.assign(decimalSeparator);
        haveCounts = true;
    }
    unsigned changed = 0;
    if (all || read.dutyLow != last.dutyLow || read.dutyHigh != last.dutyHigh) {
        changed |= store(LineText::DutyCycle,
                         brenlow::dutyCycleText(read.dutyLow, read.dutyHigh, decimalSeparator));
    }
    if (all || read.period != last.period) {
        changed |=
            store(LineText::Frequency, brenlow::frequencyText(read.period, decimalSeparator));
    }
    if (all || read.lowPulse != last.lowPulse) {
        changed |= store(LineText::LowPulse, brenlow::pulseDurationText(read.lowPulse));
    }
    if (all || read.highPulse != last.highPulse) {
        changed |= store(LineText::HighPulse, brenlow::pulseDurationText(read.highPulse));
    }
    last = read;
    return changed;
}

unsigned LineMonitor::store(LineText which, std::string newText) {
    std::string& shown = shownTexts[static_cast<std::size_t>(which)];
    if (newText == shown) {
        return 0;
    }
    shown = std::move(newText);
    return bit(which);
}

} // namespace vantrel
