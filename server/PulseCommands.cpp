#include "server/CardCommands.h"

#include "card/LineCounts.h"
#include "card/LoggedWriter.h"
#include "card/MotorControl.h"
#include "card/StartingSettings.h"
#include "core/IntegerConversion.h"
#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/NumericReply.h"
#include "server/ScpiSession.h"

#include <array>
#include <cmath>

namespace brenlow::server {

namespace {

std::string booleanText(bool value) {
    return value ? "1" : "0";
}

PulseSettings& pulse(CommandCall& call) {
    return cardSession(call).instrument().pulse();
}

// The settings' ranges, with the output tool's starting settings as their
// defaults.
constexpr SettingRange<int64_t> kPeriodTicks{kShortestPeriod, kLongestPeriod,
                                             kStartingSettings.period};
constexpr SettingRange<int64_t> kCounts{kLowestCount, kHighestCount, kStartingSettings.count};
SettingRange<int64_t> pulseCounts() {
    return {1, kMostPulses, parseInteger(kStartingSettings.pulseCount)};
}

double tickSeconds() {
    return ticksToMicroseconds(1) / 1e6;
}

// The pin pairs by the names the pulse commands give them.
constexpr std::array<std::pair<std::string_view, PinPair>, kPinPairCount> kPairNames{{
    {"C4C5", PinPair::C4C5},
    {"C6C7", PinPair::C6C7},
}};

void setPair(CommandCall& call) {
    const std::string_view text = call.parameters()[0];
    for (const auto& [name, pair] : kPairNames) {
        if (matchesKeyword(name, text)) {
            pulse(call).setPinPair(pair);
            return;
        }
    }
    call.fail(scpiError::kIllegalParameterValue, std::string(text) + " is not C4C5 or C6C7");
}

void pairQuery(CommandCall& call) {
    const auto pair = pulse(call).current().pinPair;
    for (const auto& [name, candidate] : kPairNames) {
        if (pair == candidate) {
            call.answer(std::string(name));
        }
    }
}

// An integer setting's query: the setting, or the limit asked.
template <typename Read>
void integerQuery(CommandCall& call, const SettingRange<int64_t>& range, Read read) {
    const auto limit = call.limitAsked();
    if (call.failed()) {
        return;
    }
    call.answer(limit ? std::to_string(range.limit(*limit)) : read());
}

void setPeriodTicks(CommandCall& call) {
    if (const auto ticks = call.setting(0, kPeriodTicks)) {
        pulse(call).setPeriod(static_cast<int32_t>(*ticks));
    }
}

void periodTicksQuery(CommandCall& call) {
    integerQuery(call, kPeriodTicks, [&] { return std::to_string(pulse(call).current().period); });
}

// A period in seconds, to the nearest whole tick of the card's clock.
void setPeriod(CommandCall& call) {
    const SettingRange<double> seconds{static_cast<double>(kPeriodTicks.minimum) * tickSeconds(),
                                       static_cast<double>(kPeriodTicks.maximum) * tickSeconds(),
                                       static_cast<double>(kPeriodTicks.byDefault) * tickSeconds()};
    const auto value = call.number(0, Unit::Second, seconds);
    if (!value) {
        return;
    }
    const double ticks = std::round(*value / tickSeconds());
    if (!(ticks >= static_cast<double>(kPeriodTicks.minimum) &&
          ticks <= static_cast<double>(kPeriodTicks.maximum))) {
        call.fail(scpiError::kDataOutOfRange, std::string(call.parameters()[0]) + " s is not " +
                                                  std::to_string(kPeriodTicks.minimum) + " to " +
                                                  std::to_string(kPeriodTicks.maximum) +
                                                  " clock ticks");
        return;
    }
    pulse(call).setPeriod(static_cast<int32_t>(ticks));
}

void periodQuery(CommandCall& call) {
    const auto limit = call.limitAsked();
    if (call.failed()) {
        return;
    }
    const int64_t ticks = limit ? kPeriodTicks.limit(*limit) : pulse(call).current().period;
    call.answer(nr3Text(ticksToMicroseconds(ticks) / 1e6));
}

void setCycles(CommandCall& call) {
    if (const auto pulses = call.setting(0, pulseCounts())) {
        pulse(call).setPulseText(std::to_string(*pulses));
    }
}

void cyclesQuery(CommandCall& call) {
    integerQuery(call, pulseCounts(), [&] { return pulse(call).current().pulseText; });
}

void setCount(CommandCall& call) {
    if (const auto count = call.setting(0, kCounts)) {
        pulse(call).setCount(static_cast<int32_t>(*count));
    }
}

void countQuery(CommandCall& call) {
    integerQuery(call, kCounts, [&] { return std::to_string(pulse(call).current().count); });
}

template <void (PulseSettings::*Set)(bool)> void setFlag(CommandCall& call) {
    if (const auto value = call.boolean(0)) {
        (pulse(call).*Set)(*value);
    }
}

template <bool MotorControlInputs::*Flag> void flagQuery(CommandCall& call) {
    call.answer(booleanText(pulse(call).current().*Flag));
}

// The motor-control update with the instrument's settings: the same five
// writes and log lines as the output tool, each log line behind the peer.
void update(CommandCall& call) {
    Instrument& instrument = cardSession(call).instrument();
    MotorControlInputs settings = instrument.pulse().current();
    settings.card = instrument.card();
    const std::string& peer = call.session.peer();
    LoggedWriter writer([&](const std::string& line) { instrument.log(peer, line); });
    const MotorControlOutcome outcome = runMotorControlUpdate(settings, writer);
    instrument.log(peer, outcome.summary);
    if (outcome.result != MotorControlResult::Written) {
        call.fail(scpiError::kHardwareError, outcome.summary);
        return;
    }
    instrument.pulse().settle(settings);
}

// The output is switched on by the update; off, the card drives no pin pair
// and the lines show their own signals again.
void setOutput(CommandCall& call) {
    const auto on = call.boolean(0);
    if (!on) {
        return;
    }
    if (*on) {
        update(call);
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    instrument.pulse().keep(instrument.pulse().current());
    const std::string& peer = call.session.peer();
    LoggedWriter writer([&](const std::string& line) { instrument.log(peer, line); });
    if (!switchMotorControlOff(instrument.card(), writer)) {
        call.fail(scpiError::kHardwareError,
                  "switching the pulse output off answered a failing status");
    }
}

void outputQuery(CommandCall& call) {
    const auto running =
        runningMotorControl(readMotorControlRegisters(cardSession(call).instrument().card()));
    call.answer(booleanText(running.has_value()));
}

constexpr CommandRow kCommands[] = {
    {"[SOURce[1]:]PULSe:PAIR", 1, 1, false, setPair},
    {"[SOURce[1]:]PULSe:PAIR?", 0, 0, false, pairQuery},
    {"[SOURce[1]:]PULSe:PERiod", 1, 1, false, setPeriod},
    {"[SOURce[1]:]PULSe:PERiod?", 0, 1, false, periodQuery},
    {"[SOURce[1]:]PULSe:PERiod:TICKs", 1, 1, false, setPeriodTicks},
    {"[SOURce[1]:]PULSe:PERiod:TICKs?", 0, 1, false, periodTicksQuery},
    {"[SOURce[1]:]PULSe:NCYCles", 1, 1, false, setCycles},
    {"[SOURce[1]:]PULSe:NCYCles?", 0, 1, false, cyclesQuery},
    {"[SOURce[1]:]PULSe:COUNt", 1, 1, false, setCount},
    {"[SOURce[1]:]PULSe:COUNt?", 0, 1, false, countQuery},
    {"[SOURce[1]:]PULSe:DIRection", 1, 1, false, setFlag<&PulseSettings::setDirection>},
    {"[SOURce[1]:]PULSe:DIRection?", 0, 0, false, flagQuery<&MotorControlInputs::direction>},
    {"[SOURce[1]:]PULSe:CTRL", 1, 1, false, setFlag<&PulseSettings::setCtrl>},
    {"[SOURce[1]:]PULSe:CTRL?", 0, 0, false, flagQuery<&MotorControlInputs::ctrl>},
    {"[SOURce[1]:]PULSe:SELect", 1, 1, false, setFlag<&PulseSettings::setSelect>},
    {"[SOURce[1]:]PULSe:SELect?", 0, 0, false, flagQuery<&MotorControlInputs::select>},
    {"[SOURce[1]:]PULSe:UPDate", 0, 0, true, update},
    {"OUTPut[1][:STATe]", 1, 1, true, setOutput},
    {"OUTPut[1][:STATe]?", 0, 0, false, outputQuery},
};

} // namespace

std::span<const CommandRow> pulseCommands() {
    return kCommands;
}

} // namespace brenlow::server
