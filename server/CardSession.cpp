#include "server/CardSession.h"

#include "card/CardList.h"
#include "card/StartingSettings.h"
#include "core/TextFormat.h"

namespace brenlow::server {

CardSession::CardSession(Instrument& instrument)
    : served(instrument)
    , pulse(startingInputs(instrument.card())) {}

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

void CardSession::reset() {
    pulse = startingInputs(served.card());
}

} // namespace brenlow::server
