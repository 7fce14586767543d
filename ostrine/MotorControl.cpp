/*
 * Checks the settings, derives the register values from them and sends five logged writes through
 * the writer. Both guards come before the first log line, so a refused run leaves the log and the
 * writer's failure flag as they were. That flag, cleared once and read after the last write, picks
 * the wording and colour of the outcome.
 */
#include "MotorControl.h"

#include "IntegerConversion.h"
#include "TextFormat.h"

namespace {

// The card's motor-control clock ticks every 8 ns; the period register
// counts those ticks, and the log shows the resulting rate in kHz.
std::string FrequencyText(int32_t period, const std::string& decimalSep) {
    // A period of 1250 lasts 0.01 ms and reads 100; the period must not be 0, since it is divided
    // by.
    return brenlow::generalFloatText(1.0 / (period * 8e-9 * 1000.0), decimalSep);
}

} // namespace

std::optional<MotorControlOutcome> MotorControlUpdate(const MotorControlInputs& inputs,
                                                      LoggedWrites& writer) {
    if (inputs.card < 0) {
        return std::nullopt;
    }
    // Only the low 16 bits count, so "-1" asks for 65535 pulses and "65536"
    // for none.
    const auto pulses = static_cast<uint16_t>(brenlow::parseInteger(inputs.pulseText));
    if (pulses == 0 || inputs.pin < 0) {
        return std::nullopt;
    }
    const auto pin = static_cast<uint32_t>(inputs.pin);
    // Pin 0 gives 0x0B and pin 1 gives 0x0C, both below 0x10, so the three flag bits do not
    // overlap the pin code.
    const uint32_t enable = (pin + 11) | (inputs.select ? 0x10u : 0u) | (inputs.ctrl ? 0x20u : 0u) |
                            (inputs.direction ? 0x40u : 0u);
    // Pin 0 selects 0x1500 and pin 1 selects 0x1700.
    const auto advancedFeatures = static_cast<uint16_t>((2 * pin + 0x15) * 0x100);

    writer.ClearFailed();
    writer.LogLine("Card[" + brenlow::decimalText(inputs.card) + "]");
    writer.WriteIOByte(inputs.card, 3, 0x80, "All ports output");
    writer.WriteMemDWord(inputs.card, advancedFeatures, 0, "Turn off all advanced features");
    writer.WriteMemDWord(inputs.card, 0x64, static_cast<uint32_t>(inputs.period),
                         "MCS Frequency " + FrequencyText(inputs.period, inputs.decimalSep) +
                             " kHz");
    writer.WriteMemDWord(inputs.card, 0x68, static_cast<uint32_t>(inputs.count),
                         "MCS Count " + brenlow::decimalText(inputs.count));
    // Enabling comes last, after the period and count have been sent.
    writer.WriteMemDWord(inputs.card, 0x60, enable,
                         "Enable MotorControl outputs on bits " + inputs.pinText);

    const std::string summary = brenlow::decimalText(pulses) + " pulses, " +
                                brenlow::decimalText(inputs.period) + "/" +
                                brenlow::decimalText(inputs.count) + ", on pin " + inputs.pinText;
    if (writer.Failed()) {
        return MotorControlOutcome{"Failed to generate " + summary, kFlashRed};
    }
    return MotorControlOutcome{"Generated " + summary, kFlashGreen};
}

std::string DurationText(int32_t period, const std::string& decimalSep) {
    return brenlow::decimalText(period) + " (" +
           brenlow::generalFloatText(period * 0.008, decimalSep) + "µs)";
}
