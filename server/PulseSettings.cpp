#include "server/PulseSettings.h"

#include "card/StartingSettings.h"

#include <utility>

namespace brenlow::server {

PulseSettings::PulseSettings(int32_t cardNumber)
    : card(cardNumber)
    , settings(startingInputs(cardNumber)) {}

MotorControlInputs PulseSettings::current() const {
    MotorControlInputs standing = settings;
    const auto running = runningMotorControl(readMotorControlRegisters(card));
    if (!running) {
        return standing;
    }
    const auto unset = [this](Field field) { return (setSinceUpdate & field) == 0; };
    if (unset(kPinPair)) {
        standing.pinPair = running->pinPair;
    }
    if (unset(kSelect)) {
        standing.select = running->select;
    }
    if (unset(kCtrl)) {
        standing.ctrl = running->ctrl;
    }
    if (unset(kDirection)) {
        standing.direction = running->direction;
    }
    if (unset(kPeriod) && running->period >= static_cast<uint32_t>(kShortestPeriod) &&
        running->period <= static_cast<uint32_t>(kLongestPeriod)) {
        standing.period = static_cast<int32_t>(running->period);
    }
    if (unset(kCount) && running->count >= kLowestCount && running->count <= kHighestCount) {
        standing.count = running->count;
    }
    return standing;
}

void PulseSettings::setPinPair(PinPair pair) {
    settings.pinPair = pair;
    setSinceUpdate |= kPinPair;
}

void PulseSettings::setPeriod(int32_t ticks) {
    settings.period = ticks;
    setSinceUpdate |= kPeriod;
}

void PulseSettings::setPulseText(std::string pulses) {
    settings.pulseText = std::move(pulses);
}

void PulseSettings::setCount(int32_t count) {
    settings.count = count;
    setSinceUpdate |= kCount;
}

void PulseSettings::setSelect(bool on) {
    settings.select = on;
    setSinceUpdate |= kSelect;
}

void PulseSettings::setCtrl(bool on) {
    settings.ctrl = on;
    setSinceUpdate |= kCtrl;
}

void PulseSettings::setDirection(bool on) {
    settings.direction = on;
    setSinceUpdate |= kDirection;
}

void PulseSettings::settle(const MotorControlInputs& standing) {
    settings = standing;
    setSinceUpdate = 0;
}

void PulseSettings::reset() {
    settings = startingInputs(card);
    setSinceUpdate = kEveryField;
}

} // namespace brenlow::server
