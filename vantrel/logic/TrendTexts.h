// Texts of trend windows: their titles, and their statistics in the units,
// spelling and rounding of the line panels (card/ReadingTexts.h), so a
// trend's current value reads exactly as the panel beside it.
#pragma once

#include "vantrel/logic/TrendStatistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// "- -" for a missing value, else the value's text.
std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator);

// "Bit 20 (Port C4) Trend", followed by the card whose readings it shows:
// ", Card 0", or ", No Card" for readings made with no card selected (-1).
std::string trendTitle(int line, std::optional<int32_t> card);

} // namespace vantrel
