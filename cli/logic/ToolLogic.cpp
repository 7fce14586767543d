#include "ToolLogic.h"

#include "LineReadings.h"
#include "LoggedWriter.h"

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
    return {.period = period,
            .lowPulse = pulses.low,
            .highPulse = pulses.high,
            .dutyLow = duty.low,
            .dutyHigh = duty.high};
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

PulseOutcome updateMotorControl(int32_t card, ostrine::MotorControlInputs settings,
                                const std::function<void(const std::string&)>& logLine) {
    settings.card = card;
    settings.decimalSep = std::string(kDecimalPoint);
    ostrine::LoggedWriter writer(logLine);
    const auto outcome = ostrine::runMotorControlUpdate(settings, writer);
    // The update stops only for no card, no pin or no pulses, which the
    // caller rules out.
    if (!outcome) {
        throw std::logic_error("the motor-control update did not run");
    }
    return {outcome->summary, writer.hasFailed()};
}

} // namespace brenlow::cli
