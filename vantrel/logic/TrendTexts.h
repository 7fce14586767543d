// Texts of trend statistics: in the units, spelling and rounding of the line
// panels (card/ReadingTexts.h), so a trend's current value reads exactly as
// the panel beside it.
#pragma once

#include "vantrel/logic/TrendStatistics.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// "- -" for a missing value, else the value's text.
std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator);

} // namespace vantrel
