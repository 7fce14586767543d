// The pulse output's settings: one set for the instrument, which every
// connection sees and changes, and which [SOURce:]PULSe:UPDate writes.
#pragma once

#include "card/MotorControl.h"

#include <cstdint>
#include <string>

namespace brenlow::server {

class PulseSettings {
public:
    // The output tool's starting settings on card, none changed.
    explicit PulseSettings(int32_t card);

    // The settings as they stand: each one set since the last update as it
    // was set; the others as the card runs them, read back from its
    // registers while its output is on (the count, the period and the enable
    // word's pin pair and bits, when they are in their ranges), else as they
    // last stood. The pulse count is never on the card: it is always the
    // last one set. Three register reads.
    MotorControlInputs current() const;

    void setPinPair(PinPair pair);
    void setPeriod(int32_t ticks);
    void setPulseText(std::string pulses);
    void setCount(int32_t count);
    void setSelect(bool on);
    void setCtrl(bool on);
    void setDirection(bool on);

    // After an update: the settings stand as given, none set since.
    void settle(const MotorControlInputs& settings);
    // Before the output is switched off: the settings as they stand are
    // kept, those set since the last update still set.
    void keep(const MotorControlInputs& standing) { settings = standing; }
    // *RST: the starting settings, each as set, so that they stand over what
    // the card runs until the next update.
    void reset();

private:
    enum Field : unsigned {
        kPinPair = 1u << 0,
        kPeriod = 1u << 1,
        kCount = 1u << 2,
        kSelect = 1u << 3,
        kCtrl = 1u << 4,
        kDirection = 1u << 5,
        kEveryField = (1u << 6) - 1,
    };

    int32_t card;
    MotorControlInputs settings;
    unsigned setSinceUpdate = 0;
};

} // namespace brenlow::server
