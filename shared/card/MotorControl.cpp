#include "card/MotorControl.h"

#include "card/LineCounts.h"
#include "card/LinePins.h"
#include "core/IntegerConversion.h"
#include "core/TextFormat.h"
#include "kestly/kestly.h"

namespace brenlow {

namespace {

uint32_t enableWord(const MotorControlInputs& inputs, PinPair pair) {
    return pinPairCode(pair) | (inputs.select ? kEnableSelect : 0u) |
           (inputs.ctrl ? kEnableCtrl : 0u) | (inputs.direction ? kEnableDirection : 0u);
}

} // namespace

std::optional<PinPair> pinPairAt(int index) {
    if (index < 0 || index >= kPinPairCount) {
        return std::nullopt;
    }
    return static_cast<PinPair>(index);
}

MotorControlOutcome runMotorControlUpdate(const MotorControlInputs& inputs, LoggedWriter& writer) {
    if (inputs.card < 0) {
        return {MotorControlResult::NoCard, {}};
    }
    // Only the low 16 bits count, so "-1" asks for 65535 pulses and "65536"
    // for none.
    const auto pulses = static_cast<uint16_t>(parseInteger(inputs.pulseText));
    if (pulses == 0) {
        return {MotorControlResult::NoPulses, {}};
    }
    if (!inputs.pinPair) {
        return {MotorControlResult::NoPinPair, {}};
    }
    const PinPair pair = *inputs.pinPair;
    const std::string pinText = pinPairName(pair);
    // The period register counts clock ticks; the log shows its rate in kHz.
    const double periodKHz = frequencyOfPeriod(static_cast<uint32_t>(inputs.period), 1000.0);

    writer.clearFailure();
    writer.logLine("Card[" + decimalText(inputs.card) + "]");
    writer.writeIoByte(inputs.card, kPortConfiguration, kAllPortsOutput, "All ports output");
    writer.writeMemoryDword(inputs.card, advancedFeaturesRegister(pair), 0,
                            "Turn off all advanced features");
    writer.writeMemoryDword(inputs.card, kMotorControlPeriod, static_cast<uint32_t>(inputs.period),
                            "MCS Frequency " + generalFloatText(periodKHz, inputs.decimalSep) +
                                " kHz");
    writer.writeMemoryDword(inputs.card, kMotorControlCount, static_cast<uint32_t>(inputs.count),
                            "MCS Count " + decimalText(inputs.count));
    writer.writeMemoryDword(inputs.card, kMotorControlEnable, enableWord(inputs, pair),
                            "Enable MotorControl outputs on bits " + pinText);

    const std::string summary = decimalText(pulses) + " pulses, " + decimalText(inputs.period) +
                                "/" + decimalText(inputs.count) + ", on pin " + pinText;
    if (writer.hasFailed()) {
        return {MotorControlResult::Failed, "Failed to generate " + summary};
    }
    return {MotorControlResult::Written, "Generated " + summary};
}

bool switchMotorControlOff(int32_t card, LoggedWriter& writer) {
    writer.clearFailure();
    writer.writeMemoryDword(card, kMotorControlEnable, kEnableOff, "Disable MotorControl outputs");
    return !writer.hasFailed();
}

MotorControlRegisters readMotorControlRegisters(int32_t card) {
    MotorControlRegisters registers;
    registers.enable = RelInPortL(card, kMotorControlEnable);
    registers.period = RelInPortL(card, kMotorControlPeriod);
    registers.count = RelInPortL(card, kMotorControlCount);
    return registers;
}

std::optional<RunningMotorControl> runningMotorControl(const MotorControlRegisters& registers) {
    for (int index = 0; index < kPinPairCount; ++index) {
        const PinPair pair = static_cast<PinPair>(index);
        if ((registers.enable & kEnablePinPairBits) != pinPairCode(pair)) {
            continue;
        }
        RunningMotorControl running;
        running.pinPair = pair;
        running.select = (registers.enable & kEnableSelect) != 0;
        running.ctrl = (registers.enable & kEnableCtrl) != 0;
        running.direction = (registers.enable & kEnableDirection) != 0;
        running.period = registers.period;
        // The count register holds the signed count's 32-bit pattern.
        running.count = static_cast<int32_t>(registers.count);
        return running;
    }
    return std::nullopt;
}

} // namespace brenlow
