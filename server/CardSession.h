// A connection's session with the card, as the card's commands and the
// session's engine see it: the card it reaches through the instrument, the
// pulse settings [SOURce:]PULSe:UPDate runs with (the connection's own,
// which *RST puts back), and the card's identity.
#pragma once

#include "card/MotorControl.h"
#include "server/Instrument.h"
#include "server/ScpiDevice.h"

namespace brenlow::server {

class CardSession final : public ScpiDevice {
public:
    // instrument outlives the session.
    explicit CardSession(Instrument& instrument);

    Instrument& instrument() { return served; }
    MotorControlInputs& pulseSettings() { return pulse; }

    // "Brenlow", the card's name, its identification in four hex digits and
    // the server's version; -240 when the card cannot be queried.
    std::variant<Identity, ScpiError> identity() override;
    // The pulse settings back to their start; never a card call.
    void reset() override;
    bool allowWrites() const override { return served.allowWrites(); }
    void log(std::string_view peer, std::string_view text) const override {
        served.log(peer, text);
    }

private:
    Instrument& served;
    MotorControlInputs pulse;
};

} // namespace brenlow::server
