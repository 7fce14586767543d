// A trend's samples as a user takes them away: the span exported as CSV, and
// the sample read off at a point in time. The history counts in milliseconds
// of the tool's steady clock; the clock time of a tick follows from the clock
// time of the newest one.
#pragma once

#include "card/LineCounts.h"
#include "records/SampleFormats.h"
#include "vantrel/logic/TrendHistory.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// The clock time of the tick at `tickTime`, when the newest tick, at
// `newestTick`, was at `newestClock`.
std::chrono::system_clock::time_point
clockTimeOf(std::chrono::milliseconds tickTime, std::chrono::milliseconds newestTick,
            std::chrono::system_clock::time_point newestClock);

// The formats a trend exports, as its file dialog offers them.
inline constexpr std::array kTrendExportFormats{brenlow::OutputFormat::Csv};

// Line `line` of every tick from `firstTick` to the newest as brenlow's CSV
// with the raw counts in place of the texts (brenlow::CsvColumns::Counts):
// the UTC time, the card, the line and its pin, the raw counts, and the
// values behind them (empty where a line has none). A gap shows as the time
// between two rows.
std::string trendCsv(const TrendHistory& history, int line, std::size_t firstTick,
                     std::chrono::system_clock::time_point newestClock);

struct TrendReadout {
    // The tick read off, or for a gap the time asked about.
    std::chrono::milliseconds time{};
    // None in a gap.
    std::optional<brenlow::LineCounts> counts;
};

// The sample of `line` nearest to `time`, when one lies within half a tick
// (500 ms) of it, or where two ticks join without a gap. A time between two
// ticks the reading left a gap between (a Stop or another card) farther than
// that from both reads as a gap; a time that far before the oldest tick or
// after the newest reads nothing.
std::optional<TrendReadout> trendReadoutAt(const TrendHistory& history, int line,
                                           std::chrono::milliseconds time);

} // namespace vantrel
