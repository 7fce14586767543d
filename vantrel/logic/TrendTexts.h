// Texts of trend windows: their titles, their statistics and the readout at
// the pointer in the units, spelling and rounding of the line panels
// (card/ReadingTexts.h), so a trend's current value reads exactly as the
// panel beside it, and the clock times of their time axes and readouts.
#pragma once

#include "card/LineCounts.h"
#include "vantrel/logic/TrendStatistics.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// "- -" for a missing value, else the value's text.
std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator);

// "Bit 20 (Port C4) Trend", followed by the card whose readings it shows:
// ", Card 0", or ", No Card" for readings made with no card selected (-1).
std::string trendTitle(int line, std::optional<int32_t> card);

// The clock time of `time` in the local time zone (TZ), as the desktop
// shows it: "14:05" or, with seconds, "14:05:09".
std::string clockTimeText(std::chrono::system_clock::time_point time, bool withSeconds);

// The readout at clock time `time`: the time with seconds (see
// clockTimeText), then the frequency and the duty cycle of `counts` as the
// line panel shows them, one to a line, both "- -" for a gap (no counts):
// "11:59:11\nFrequency: 1 MHz\nDuty Cycle: 50.00%".
std::string trendReadoutText(std::chrono::system_clock::time_point time,
                             const std::optional<brenlow::LineCounts>& counts,
                             std::string_view decimalSeparator);

// The texts a saved trend image carries as PNG text chunks, keyword and
// text: its Title (trendTitle), a Description naming the line, its pin, the
// card and the span's UTC times, the Creation Time (the newest tick's UTC
// time), the Software, and Line and Card alone for scripts ("-1" for no
// card).
std::vector<std::pair<std::string, std::string>>
trendImageTexts(int line, int32_t card, std::chrono::system_clock::time_point from,
                std::chrono::system_clock::time_point to);

} // namespace vantrel
