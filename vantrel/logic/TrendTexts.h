// Texts of trend values (statistics, steps, means): in the units, spelling and
// rounding of the bit panels, so a trend's current value reads exactly as the
// panel beside it.
#pragma once

#include "TrendStatistics.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A frequency in Hz as the panels spell it: MHz from 1,000,000 Hz and KHz
// from 1000 Hz (both inclusive), to 1 kHz in MHz and to 1 Hz below, halves to
// even. Unlike a panel, 0 is "0 Hz": a step or a difference can be nothing.
std::string frequencyValueText(double hertz, std::string_view decimalSep);

// A duty cycle in percent with two decimals and "%", as the panels show it.
std::string dutyCycleValueText(double percent, std::string_view decimalSep);

// "- -" for a missing value, else the value's text.
std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSep);

} // namespace vantrel
