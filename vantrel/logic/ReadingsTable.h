// The readings of all lines as tab-separated text, for pasting into a
// spreadsheet or a test report.
#pragma once

#include <array>
#include <span>
#include <string>

namespace vantrel {

// The four texts a line's panel shows, in the order of LineText: duty cycle,
// frequency, low and high pulse duration.
using LineTexts = std::array<std::string, 4>;

// A header row "Line\tPort\tDuty Cycle\tFrequency\tLo Pulse Duration\tHi Pulse
// Duration", then one row per line, line n being lines[n]: its number, its
// port and pin ("C4") and its four texts as shown. Every row ends in "\n".
std::string readingsTable(std::span<const LineTexts> lines);

} // namespace vantrel
