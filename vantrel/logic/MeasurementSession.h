// The data of a measurement: every line's monitor and the history of their
// counts. The measurement window's timer polls it; the panels show the texts
// a poll reports changed, the trend windows the history it recorded, and the
// copied readings the texts it holds. It reads the card and nothing else: no
// clock, no locale, no widget.
#pragma once

#include "card/CardRegisters.h"
#include "vantrel/logic/LineMonitor.h"
#include "vantrel/logic/TrendHistory.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

// What one poll changed: for line n, at index n, the bits (LineMonitor::bit)
// of the texts that now differ from before; 0 for a steady line.
using ChangedTexts = std::array<unsigned, brenlow::kLineCount>;

class MeasurementSession {
public:
    // Allocates the whole history at once (see TrendHistory).
    explicit MeasurementSession(std::size_t historyTicks = TrendHistory::kDefaultTicks);

    // Reads lines 0-23 of `card` in line order (5 reads a line, no other card
    // call), remakes the texts that changed and records the counts in the
    // history as the tick of `tickTime`.
    ChangedTexts poll(int32_t card, std::string_view decimalSeparator,
                      std::chrono::milliseconds tickTime);

    // The reading paused (Stop): the next poll's tick starts after a gap.
    void pause() { trendHistory.pause(); }

    // Line `line` (0-23) as the last poll left it: its counts and texts.
    const LineMonitor& line(int line) const { return monitors[static_cast<std::size_t>(line)]; }

    // The four texts of every line, line n at index n.
    std::array<LineTexts, brenlow::kLineCount> lineTexts() const;

    const TrendHistory& history() const { return trendHistory; }

private:
    std::array<LineMonitor, brenlow::kLineCount> monitors;
    TrendHistory trendHistory;
};

} // namespace vantrel
