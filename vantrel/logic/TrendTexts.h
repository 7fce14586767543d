// Texts of trend windows: their titles, their statistics and the readout at
// the pointer in the units, spelling and rounding of the line panels
// (card/ReadingTexts.h), so a trend's current value reads exactly as the
// panel beside it, and the clock times of their time axes.
#pragma once

#include "card/LineCounts.h"
#include "vantrel/logic/TrendStatistics.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// `count` labels of a time axis spread evenly over the `span` that ends at
// `newest`, from its left edge to its right: seconds shown on spans shorter
// than ten minutes, whose labels lie less than a minute apart.
std::vector<std::string> clockTimeLabels(std::chrono::system_clock::time_point newest,
                                         std::chrono::milliseconds span, int count);

// The readout of the sample at clock time `time`: the time with seconds (see
// clockTimeText), then the frequency and the duty cycle of `counts` as the
// line panel shows them, one to a line, both "- -" for a gap (no counts):
// "11:59:11\nFrequency: 1 MHz\nDuty Cycle: 50.00%".
std::string trendReadoutText(std::chrono::system_clock::time_point time,
                             const std::optional<brenlow::LineCounts>& counts,
                             std::string_view decimalSeparator);

} // namespace vantrel
