#include "server/Instrument.h"

#include <utility>

namespace brenlow::server {

Instrument::Instrument(int32_t card, bool allowWrites, std::string version, LogSink log)
    : cardNumber(card)
    , writesAllowed(allowWrites)
    , versionText(std::move(version))
    , sink(std::move(log))
    , pulseSettings(card) {}

void Instrument::log(std::string_view peer, std::string_view text) const {
    std::string line(peer);
    line += ": ";
    line += text;
    sink(line);
}

} // namespace brenlow::server
