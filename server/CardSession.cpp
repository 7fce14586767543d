/*
 * Carries out the identity, reset and self-test commands of one connection. The card, the pulse
 * settings and the log belong to the shared instrument, so a reset here changes the pulse settings
 * for every connection, while the counter model is the session's own.
 */
#include "server/CardSession.h"

#include "card/CardList.h"
#include "card/CardRegisters.h"
#include "card/RegisterAccess.h"
#include "core/TextFormat.h"

namespace brenlow::server {

CardSession::CardSession(Instrument& instrument)
    : served(instrument)
    , lineCounter(instrument.card()) {}

std::variant<Identity, ScpiError> CardSession::identity() {
    const CardQuery query = queryCard(served.card());
    if (!query.ok) {
        return ScpiError{scpiError::kHardwareError, queryFailureText(query.error)};
    }
    return Identity{.manufacturer = "Brenlow",
                    .model = query.name,
                    .serialNumber = hexText(query.ident, 4),
                    .firmware = served.version()};
}

// A failed switch-off is remembered, not returned at once, so the pulse settings go back to their
// start either way.
std::optional<ScpiError> CardSession::reset(std::string_view peer, StatusRegisters& status) {
    lineCounter.reset(status);
    std::optional<ScpiError> failure;
    if (served.allowWrites()) {
        // The writer hands each line to the instrument's log under this peer's name.
        LoggedWriter writer([&](const std::string& line) { served.log(peer, line); });
        if (!switchMotorControlOff(served.card(), writer)) {
            failure = ScpiError{scpiError::kHardwareError,
                                "switching the pulse output off answered a failing status"};
        }
    }
    served.pulse().reset();
    served.log(peer, "*RST: pulse settings back to their start");
    return failure;
}

// Neither check stops the other. With both failing the code is 1 | 2 = 3 and the two details are
// joined by "; ".
SelfTest CardSession::selfTest() {
    SelfTest outcome;
    const CardQuery query = queryCard(served.card());
    if (!query.ok) {
        outcome.code |= selfTestCode::kCardQuery;
        outcome.detail = queryFailureText(query.error);
    }
    const uint16_t selection = selectRegisterSpace(served.card(), kMemorySpace);
    if (selection == 0) {
        // The value is not looked at: the code depends on the selection's status alone.
        readSelectedRegister(served.card(), kMotorControlEnable, 32);
    } else {
        outcome.code |= selfTestCode::kRegisterRead;
        outcome.detail += (outcome.detail.empty() ? "" : "; ") +
                          std::string("memory space not selected: status ") + hexText(selection, 4);
    }
    return outcome;
}

} // namespace brenlow::server
