// brenlow's way into the measurement tool's and the output tool's logic
// libraries for a line's register reads and texts and for the motor-control
// update, so that its card calls and texts are
// the tools' own. (Register reads and writes use the register console's
// functions directly, see Run.cpp.)
#pragma once

#include "CardRegisters.h"
#include "LineReadings.h"
#include "MotorControl.h"

#include <cstdint>
#include <functional>
#include <string>

namespace brenlow::cli {

// The raw counts of one line's measurement block, as Vantrel keeps them.
using LineCounts = vantrel::LineCounts;

// Reads one line exactly as the measurement tool does: duty A, duty B, period,
// low pulse, high pulse (five reads, in this order, no space selection).
LineCounts readLineCounts(int32_t card, int line);

// The four texts the measurement tool shows for these counts, with a decimal
// point: "50.00%", "100 KHz", "5ms", "5ms" ("- -" where there is no reading).
struct LineTexts {
    std::string duty;
    std::string frequency;
    std::string low;
    std::string high;
};
LineTexts lineTexts(const LineCounts& counts);

// Frequency in Hz of a period count: 125 MHz / P, 0 for P = 0.
double frequencyOfPeriod(uint32_t period);

struct PulseOutcome {
    // "Generated 3 pulses, 1250/0, on pin C4 & C5" or "Failed to generate ...".
    std::string summary;
    bool failed = false;
};

// Runs the output tool's motor-control update on card with these settings
// (ostrine::startingInputs() and what the command line changed, each within
// the range Ostrine's window allows, the pulse count as decimal text from 1
// to 65535): its writes in its order, each of its log lines handed to logLine.
PulseOutcome updateMotorControl(int32_t card, ostrine::MotorControlInputs settings,
                                const std::function<void(const std::string&)>& logLine);

} // namespace brenlow::cli
