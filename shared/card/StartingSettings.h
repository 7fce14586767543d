// The motor-control settings the output tool opens with, which brenlow's
// pulse command starts from too.
#pragma once

#include "card/CardRegisters.h"
#include "card/MotorControl.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brenlow {

struct StartingSettings {
    // Text of the pulse count box.
    std::string_view pulseCount = "3";
    PinPair pinPair = PinPair::C4C5;
    int32_t period = 1250;
    int32_t count = 0;
    bool select = false;
    bool ctrl = false;
    bool direction = false;
};

inline constexpr StartingSettings kStartingSettings{};

// The update's inputs at the starting settings on card, with "." as the
// decimal separator.
inline MotorControlInputs startingInputs(int32_t card) {
    MotorControlInputs inputs;
    inputs.card = card;
    inputs.pulseText = std::string(kStartingSettings.pulseCount);
    inputs.pinPair = kStartingSettings.pinPair;
    inputs.select = kStartingSettings.select;
    inputs.ctrl = kStartingSettings.ctrl;
    inputs.direction = kStartingSettings.direction;
    inputs.period = kStartingSettings.period;
    inputs.count = kStartingSettings.count;
    return inputs;
}

} // namespace brenlow
