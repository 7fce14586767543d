/*
 * Carries one tick across the lines: poll() has each monitor read the card and refresh its texts,
 * then records the gathered counts in the history as a single tick, while lineTexts() copies the
 * held texts without reading the card.
 */
#include "vantrel/logic/MeasurementSession.h"

namespace vantrel {

MeasurementSession::MeasurementSession(std::size_t historyTicks)
    : trendHistory(historyTicks) {}

ChangedTexts MeasurementSession::poll(int32_t card, std::string_view decimalSeparator,
                                      std::chrono::milliseconds tickTime) {
    ChangedTexts changed{};
    // The history takes the counts the monitors have just read: no card call
    // of its own.
    TickSamples samples;
    for (std::size_t line = 0; line < monitors.size(); ++line) {
        changed[line] = monitors[line].update(card, static_cast<int>(line), decimalSeparator);
        // Taken after update(), so the sample is the same reading the change bits describe.
        samples[line] = monitors[line].counts();
    }
    trendHistory.record(tickTime, card, samples);
    return changed;
}

std::array<LineTexts, brenlow::kLineCount> MeasurementSession::lineTexts() const {
    std::array<LineTexts, brenlow::kLineCount> texts;
    for (std::size_t line = 0; line < monitors.size(); ++line) {
        texts[line] = monitors[line].texts();
    }
    return texts;
}

} // namespace vantrel
