// What assistive technology tells of a trend plot, which shows its values
// only as a picture: its name, and its readings in the texts of the
// statistics beside it (TrendTexts.h).
#pragma once

#include "vantrel/logic/TrendStatistics.h"

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel {

// "Frequency of line 20, last hour", "Duty Cycle of line 3, last 10 minutes".
std::string trendPlotName(TrendQuantity quantity, int line, std::chrono::milliseconds span);

// "Now 100 KHz, min 1 Hz, max 100 KHz, mean 50.500 KHz"; the newest tick
// without a reading is "now no reading", and a span without any reads
// "No readings".
std::string trendReadingText(const SpanStatistics& statistics, TrendQuantity quantity,
                             std::string_view decimalSeparator);

} // namespace vantrel
