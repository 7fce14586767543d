// A connection's session with the card, as the card's commands and the
// session's engine see it: the instrument it shares with every other
// connection (the card, the pulse settings), its own counter model, and the
// card's identity, self-test, reset and bus trigger.
#pragma once

#include "server/Counter.h"
#include "server/Instrument.h"
#include "server/ScpiDevice.h"

namespace brenlow::server {

// *TST?'s codes, added together when several checks fail.
namespace selfTestCode {
// The card does not answer the driver's card query.
inline constexpr int kCardQuery = 1;
// Selecting the memory space for a register read answers a failing status.
inline constexpr int kRegisterRead = 2;
} // namespace selfTestCode

class CardSession final : public ScpiDevice {
public:
    // instrument outlives the session.
    explicit CardSession(Instrument& instrument);

    Instrument& instrument() { return served; }
    Counter& counter() { return lineCounter; }

    // "Brenlow", the card's name, its identification in four hex digits and
    // the server's version; -240 when the card cannot be queried.
    std::variant<Identity, ScpiError> identity() override;
    // The pulse settings back to the start and the counter model too; with
    // writes allowed, the output switched off first (a logged write; -240
    // when it fails). Without, no card call.
    std::optional<ScpiError> reset(std::string_view peer, StatusRegisters& status) override;
    // The card query, then a register read (the enable word, in the memory
    // space selected for it).
    SelfTest selfTest() override;
    bool trigger(StatusRegisters& status) override { return lineCounter.trigger(status); }
    bool operationPending() const override { return lineCounter.waiting(); }
    bool allowWrites() const override { return served.allowWrites(); }
    void log(std::string_view peer, std::string_view text) const override {
        served.log(peer, text);
    }

private:
    Instrument& served;
    Counter lineCounter;
};

} // namespace brenlow::server
