// One run of "Update Motor Control": programs the card's motor-control output
// block for one output pin pair and says how it went.
#pragma once

#include "Flash.h"
#include "LoggedWrites.h"

#include <cstdint>
#include <optional>
#include <string>

// The window's settings at the press, as values.
struct MotorControlInputs {
    // Card number; -1 when no card is selected.
    int32_t card = -1;
    // Pulse count as typed: decimal, or hexadecimal after "$".
    std::string pulseText;
    // Output pin pair: 0 = C4 & C5, 1 = C6 & C7, -1 = none selected.
    int pin = -1;
    std::string pinText;
    bool select = false;
    bool ctrl = false;
    bool direction = false;
    // Period register value, in 8 ns steps of the card's clock (1 .. 65535).
    int32_t period = 1;
    // Count register value (-32767 .. 32767).
    int32_t count = 0;
    // The user's decimal separator, for the frequency in the log.
    std::string decimalSep = ".";
};

struct MotorControlOutcome {
    // "Generated 3 pulses, 1250/0, on pin C4 & C5", or the same after
    // "Failed to generate " when any write failed.
    std::string summary;
    // Green when every write succeeded, red otherwise.
    Rgb flashColor;
};

// Runs the update through writer, which logs every write. Nothing happens and
// nothing is returned when no card or no pin is selected or the pulse count
// is 0 in its low 16 bits. A pulse text that is not an integer throws
// brenlow::ConversionError before anything is written or logged. Otherwise all five
// writes are made whatever each returns.
std::optional<MotorControlOutcome> MotorControlUpdate(const MotorControlInputs& inputs,
                                                      LoggedWrites& writer);

// Caption figure of the period slider: "1250 (10µs)", the period and its
// length at 8 ns a step.
std::string DurationText(int32_t period, const std::string& decimalSep);
