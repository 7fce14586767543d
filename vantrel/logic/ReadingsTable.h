// The readings of all lines as tab-separated text, for pasting into a
// spreadsheet or a test report.
#pragma once

#include "vantrel/logic/LineMonitor.h"

#include <span>
#include <string>

namespace vantrel {

// A header row "Line\tPort\tDuty Cycle\tFrequency\tLo Pulse Duration\tHi Pulse
// Duration", then one row per line, line n being lines[n]: its number, its
// port and pin ("C4") and its four texts as shown. Every row ends in "\n".
std::string readingsTable(std::span<const LineTexts> lines);

} // namespace vantrel
