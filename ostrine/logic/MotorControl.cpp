/*
 * Runs one update from plain values: the pin pair and the three switches become the enable word,
 * and five logged writes carry the settings to the card. Nothing is held between calls except the
 * failure flag inside the caller's writer, cleared before the first write and read after the last.
 * The caption functions at the end stand apart from the run and only format text.
 */
#include "MotorControl.h"

#include "IntegerConversion.h"
#include "TextFormat.h"

namespace ostrine {

namespace {

// The card's motor-control clock ticks every 8 ns; the period register
// counts those ticks, and the log shows the resulting rate in kHz.
std::string frequencyText(int32_t period, const std::string& decimalSep) {
    // A period of 125 lasts 0.001 ms and gives 1000 kHz; 0 would divide by zero, so callers must
    // pass 1 or more.
    return brenlow::generalFloatText(1.0 / (period * 8e-9 * 1000.0), decimalSep);
}

uint32_t enableWord(const MotorControlInputs& inputs, brenlow::PinPair pair) {
    return brenlow::pinPairCode(pair) | (inputs.select ? brenlow::kEnableSelect : 0u) |
           (inputs.ctrl ? brenlow::kEnableCtrl : 0u) |
           (inputs.direction ? brenlow::kEnableDirection : 0u);
}

} // namespace

// Any value other than C4C5 gets the second name, so a third pair would need its own case here.
std::string_view pinPairName(brenlow::PinPair pair) {
    return pair == brenlow::PinPair::C4C5 ? "C4 & C5" : "C6 & C7";
}

std::optional<brenlow::PinPair> pinPairAt(int index) {
    if (index < 0 || index >= kPinPairCount) {
        return std::nullopt;
    }
    // The cast relies on the enumerators being numbered from 0 in list order.
    return static_cast<brenlow::PinPair>(index);
}

std::optional<MotorControlOutcome> runMotorControlUpdate(const MotorControlInputs& inputs,
                                                         LoggedWriter& writer) {
    if (inputs.card < 0) {
        return std::nullopt;
    }
    // Only the low 16 bits count, so "-1" asks for 65535 pulses and "65536"
    // for none.
    const auto pulses = static_cast<uint16_t>(brenlow::parseInteger(inputs.pulseText));
    // The pulse text is parsed before this test, so malformed text throws even when no pin pair is
    // selected.
    if (pulses == 0 || !inputs.pinPair) {
        return std::nullopt;
    }
    const brenlow::PinPair pair = *inputs.pinPair;
    const std::string pinText(pinPairName(pair));

    writer.clearFailure();
    writer.logLine("Card[" + brenlow::decimalText(inputs.card) + "]");
    writer.writeIoByte(inputs.card, brenlow::kPortConfiguration, brenlow::kAllPortsOutput,
                       "All ports output");
    writer.writeMemoryDword(inputs.card, brenlow::advancedFeaturesRegister(pair), 0,
                            "Turn off all advanced features");
    writer.writeMemoryDword(
        inputs.card, brenlow::kMotorControlPeriod, static_cast<uint32_t>(inputs.period),
        "MCS Frequency " + frequencyText(inputs.period, inputs.decimalSep) + " kHz");
    // The cast keeps the two's complement bits: a count of -250 is sent as 0xFFFFFF06.
    writer.writeMemoryDword(inputs.card, brenlow::kMotorControlCount,
                            static_cast<uint32_t>(inputs.count),
                            "MCS Count " + brenlow::decimalText(inputs.count));
    writer.writeMemoryDword(inputs.card, brenlow::kMotorControlEnable, enableWord(inputs, pair),
                            "Enable MotorControl outputs on bits " + pinText);

    const std::string summary = brenlow::decimalText(pulses) + " pulses, " +
                                brenlow::decimalText(inputs.period) + "/" +
                                brenlow::decimalText(inputs.count) + ", on pin " + pinText;
    if (writer.hasFailed()) {
        return MotorControlOutcome{"Failed to generate " + summary, kFlashRed};
    }
    return MotorControlOutcome{"Generated " + summary, kFlashGreen};
}

std::string periodCaption(int32_t period, const std::string& decimalSep) {
    return "Freq: " + brenlow::decimalText(period) + " (" +
           brenlow::generalFloatText(period * 0.008, decimalSep) + "µs)";
}

std::string countCaption(int32_t count) {
    return "Count: " + brenlow::decimalText(count);
}

} // namespace ostrine
