// One run of "Update Motor Control": programs the card's motor-control output
// block for one output pin pair and says how it went.
#pragma once

#include "CardRegisters.h"
#include "FlashFade.h"
#include "LoggedWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrine {

// The pin pairs in the order of the window's pin list.
inline constexpr int kPinPairCount = 2;

// "C4 & C5" or "C6 & C7": the pin list's entry, also shown in the log and
// the status bar.
std::string_view pinPairName(brenlow::PinPair pair);

// The pin pair at a position of the pin list; nothing for -1 (no selection).
std::optional<brenlow::PinPair> pinPairAt(int index);

// The window's settings at the press, as values.
struct MotorControlInputs {
    // Card number; -1 when no card is selected.
    int32_t card = -1;
    // Pulse count as typed: decimal, or hexadecimal after "$".
    std::string pulseText;
    // Nothing when no pin pair is selected.
    std::optional<brenlow::PinPair> pinPair;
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
    // "Generated 3 pulses, 1250/0, on pin C4 & C5" (pulses, period/count,
    // pin pair), or the same after "Failed to generate " when any write
    // failed.
    std::string summary;
    // Green when every write succeeded, red otherwise.
    Rgb flashColour;
};

// Runs the update through writer, which logs every write. Nothing happens and
// nothing is returned when no card or no pin is selected or the pulse count
// is 0 in its low 16 bits. A pulse text that is not an integer throws
// brenlow::ConversionError before anything is written or logged. Otherwise
// all five writes are made whatever each returns.
std::optional<MotorControlOutcome> runMotorControlUpdate(const MotorControlInputs& inputs,
                                                         LoggedWriter& writer);

// Caption of the period slider: "Freq: 1250 (10µs)", the period and its
// length at 8 ns a step.
std::string periodCaption(int32_t period, const std::string& decimalSep);

// Caption of the count slider: "Count: -250".
std::string countCaption(int32_t count);

} // namespace ostrine
