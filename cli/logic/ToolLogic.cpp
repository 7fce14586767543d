#include "ToolLogic.h"

#include "LineReadings.h"
#include "LoggedWrites.h"
#include "MotorControl.h"
#include "RegisterAccess.h"
#include "TextFormat.h"

#include <stdexcept>

namespace brenlow::cli {

namespace {

// brenlow's output is the same in every locale.
constexpr std::string_view kDecimalPoint = ".";

} // namespace

LineCounts readLineCounts(int32_t card, int line) {
    const DutyCounts duty = ReadDutyCounts(card, line);
    const uint32_t period = ReadPeriodCount(card, line);
    const PulseCounts pulses = ReadPulseCounts(card, line);
    return {duty.a, duty.b, period, pulses.low, pulses.high};
}

LineTexts lineTexts(const LineCounts& counts) {
    return {DutyCycleText(counts.dutyLow, counts.dutyHigh, kDecimalPoint),
            FrequencyText(counts.period, kDecimalPoint), PulseDurationText(counts.lowPulse),
            PulseDurationText(counts.highPulse)};
}

double frequencyOfPeriod(uint32_t period) {
    return CountToFrequency(period);
}

std::string accessLogLine(RegisterSpace space, AccessKind kind, int width, uint16_t offset,
                          uint32_t value, uint16_t status) {
    std::string line =
        LogAccessText(kind == AccessKind::Read ? AccessDirection::Read : AccessDirection::Write,
                      width, offset, value, status);
    // The console only reaches the memory space and names it "Mem".
    if (space == RegisterSpace::Io) {
        line.replace(0, 3, "IO");
    }
    return line;
}

PulseSettings startingPulseSettings() {
    PulseSettings settings;
    settings.pins = PinPair::C4C5;
    settings.period = 1250;
    settings.count = 0;
    settings.pulses = 3;
    return settings;
}

std::string pinPairText(PinPair pins) {
    return pins == PinPair::C4C5 ? "C4 & C5" : "C6 & C7";
}

PulseOutcome updateMotorControl(int32_t card, const PulseSettings& settings,
                                const std::function<void(const std::string&)>& logLine) {
    MotorControlInputs inputs;
    inputs.card = card;
    inputs.pulseText = decimalText(settings.pulses);
    inputs.pin = static_cast<int>(settings.pins);
    inputs.pinText = pinPairText(settings.pins);
    inputs.select = settings.select;
    inputs.ctrl = settings.ctrl;
    inputs.direction = settings.direction;
    inputs.period = settings.period;
    inputs.count = settings.count;
    inputs.decimalSep = kDecimalPoint;
    LoggedWrites writer(logLine);
    const auto outcome = MotorControlUpdate(inputs, writer);
    // The update stops only for no card, no pin or no pulses, which the
    // caller rules out.
    if (!outcome) {
        throw std::logic_error("the motor-control update did not run");
    }
    return {outcome->summary, writer.Failed()};
}

} // namespace brenlow::cli
