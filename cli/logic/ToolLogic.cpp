#include "ToolLogic.h"

#include "IntegerConversion.h"
#include "LineReadings.h"
#include "LoggedWriter.h"
#include "MotorControl.h"
#include "StartingSettings.h"
#include "TextFormat.h"

#include <stdexcept>

namespace brenlow::cli {

namespace {

// brenlow's output is the same in every locale.
constexpr std::string_view kDecimalPoint = ".";

} // namespace

LineCounts readLineCounts(int32_t card, int line) {
    const vantrel::DutyCounts duty = vantrel::readDutyCounts(card, line);
    const uint32_t period = vantrel::readPeriodCount(card, line);
    const vantrel::PulseCounts pulses = vantrel::readPulseCounts(card, line);
    return {duty.low, duty.high, period, pulses.low, pulses.high};
}

LineTexts lineTexts(const LineCounts& counts) {
    return {vantrel::dutyCycleText(counts.dutyLow, counts.dutyHigh, kDecimalPoint),
            vantrel::frequencyText(counts.period, kDecimalPoint),
            vantrel::pulseDurationText(counts.lowPulse),
            vantrel::pulseDurationText(counts.highPulse)};
}

double frequencyOfPeriod(uint32_t period) {
    return vantrel::countToFrequency(period);
}

PulseSettings startingPulseSettings() {
    const ostrine::StartingSettings& starting = ostrine::kStartingSettings;
    PulseSettings settings;
    settings.pins = starting.pinPair;
    settings.period = starting.period;
    settings.count = starting.count;
    settings.pulses = parseInteger(starting.pulseCount);
    settings.direction = starting.direction;
    settings.ctrl = starting.ctrl;
    settings.select = starting.select;
    return settings;
}

PulseOutcome updateMotorControl(int32_t card, const PulseSettings& settings,
                                const std::function<void(const std::string&)>& logLine) {
    ostrine::MotorControlInputs inputs;
    inputs.card = card;
    inputs.pulseText = decimalText(settings.pulses);
    inputs.pinPair = settings.pins;
    inputs.select = settings.select;
    inputs.ctrl = settings.ctrl;
    inputs.direction = settings.direction;
    inputs.period = settings.period;
    inputs.count = settings.count;
    inputs.decimalSep = std::string(kDecimalPoint);
    ostrine::LoggedWriter writer(logLine);
    const auto outcome = ostrine::runMotorControlUpdate(inputs, writer);
    // The update stops only for no card, no pin or no pulses, which the
    // caller rules out.
    if (!outcome) {
        throw std::logic_error("the motor-control update did not run");
    }
    return {outcome->summary, writer.hasFailed()};
}

} // namespace brenlow::cli
