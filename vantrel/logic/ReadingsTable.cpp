/*
 * Builds the table in one string, a header row and then a row per entry, with the running index
 * serving as line number and pin lookup.
 */
#include "vantrel/logic/ReadingsTable.h"

#include "card/CardRegisters.h"
#include "card/LinePins.h"
#include "card/ReadingTexts.h"

namespace vantrel {

std::string readingsTable(std::span<const LineTexts> lines) {
    std::string table = "Line\tPort\tDuty Cycle\tFrequency\tLo Pulse Duration\tHi Pulse Duration\n";
    int line = 0;
    for (const LineTexts& texts : lines) {
        table += std::to_string(line);
        table += '\t';
        table += brenlow::pinName(line);
        // The array order gives the last four columns, so it must match the header.
        for (const std::string& text : texts) {
            table += '\t';
            table += text;
        }
        table += '\n';
        ++line;
    }
    return table;
}

} // namespace vantrel
