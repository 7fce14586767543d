// One run of the motor-control update: programs the card's motor-control
// output block for one output pin pair and says what happened.
#pragma once

#include "card/CardRegisters.h"
#include "card/LoggedWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brenlow {

// The pin pair at a position of the tools' pin list; nothing for -1 (no
// selection) or any other position outside it.
std::optional<PinPair> pinPairAt(int index);

// The settings' ranges, as the registers take them.
inline constexpr int32_t kShortestPeriod = 1;
inline constexpr int32_t kLongestPeriod = 65535;
inline constexpr int32_t kLowestCount = -32767;
inline constexpr int32_t kHighestCount = 32767;
inline constexpr int32_t kMostPulses = 65535;

// The settings of one update, as values.
struct MotorControlInputs {
    // Card number; -1 when no card is selected.
    int32_t card = -1;
    // Pulse count as typed: decimal, or hexadecimal after "$".
    std::string pulseText;
    // Nothing when no pin pair is selected.
    std::optional<PinPair> pinPair;
    bool select = false;
    bool ctrl = false;
    bool direction = false;
    // Period register value, in clock ticks (kShortestPeriod ..
    // kLongestPeriod).
    int32_t period = 1;
    // Count register value (kLowestCount .. kHighestCount).
    int32_t count = 0;
    // The user's decimal separator, for the frequency in the log.
    std::string decimalSep = ".";
};

enum class MotorControlResult {
    // All five writes answered status 0.
    Written,
    // All five writes were made and at least one answered a failing status.
    Failed,
    // Not run, nothing written or logged: no card selected,
    NoCard,
    // the pulse count is 0 in its low 16 bits,
    NoPulses,
    // or no pin pair selected.
    NoPinPair,
};

struct MotorControlOutcome {
    MotorControlResult result = MotorControlResult::NoCard;
    // For an update that ran: "Generated 3 pulses, 1250/0, on pin C4 & C5"
    // (pulses, period/count, pin pair), or the same after "Failed to generate "
    // when any write failed. Empty when it did not run.
    std::string summary;

    bool ran() const {
        return result == MotorControlResult::Written || result == MotorControlResult::Failed;
    }
};

// Runs the update through writer, which logs every write. A pulse text that
// is not an integer throws ConversionError before anything is written or
// logged. Once it runs, all five writes are made whatever each returns.
MotorControlOutcome runMotorControlUpdate(const MotorControlInputs& inputs, LoggedWriter& writer);

// Switches the output off: one logged write of kEnableOff to the enable
// word, "Mem +60 < 00000000\tDisable MotorControl outputs". Whether it
// answered status 0.
bool switchMotorControlOff(int32_t card, LoggedWriter& writer);

// What the card's motor-control registers hold, as read back.
struct MotorControlRegisters {
    uint32_t enable = 0;
    uint32_t period = 0;
    uint32_t count = 0;
};

// Reads the enable word, the period and the count, in this order, in
// whichever register space the card has selected (as the line measurements
// are read): three reads, no space selection.
MotorControlRegisters readMotorControlRegisters(int32_t card);

// The settings the card runs, as its registers hold them.
struct RunningMotorControl {
    PinPair pinPair = PinPair::C4C5;
    bool select = false;
    bool ctrl = false;
    bool direction = false;
    // The registers' words: clock ticks, and the signed count's pattern.
    uint32_t period = 0;
    int32_t count = 0;
};

// Nothing while the enable word drives no pin pair: the output is off and
// the card runs no settings.
std::optional<RunningMotorControl> runningMotorControl(const MotorControlRegisters& registers);

} // namespace brenlow
