/*
 * Keeps the state that sessions share and builds log lines for a single sink; the constructor for
 * a plain LogSink wraps it in one that drops the priority.
 */
#include "server/Instrument.h"

#include <utility>

namespace brenlow::server {

Instrument::Instrument(int32_t card, bool allowWrites, std::string version, PrioritizedLogSink log)
    : cardNumber(card)
    , writesAllowed(allowWrites)
    , versionText(std::move(version))
    , sink(std::move(log))
    , pulseSettings(card) {}

Instrument::Instrument(int32_t card, bool allowWrites, std::string version, LogSink log)
    : Instrument(card, allowWrites, std::move(version),
                 [lines = std::move(log)](LogPriority, const std::string& line) { lines(line); }) {}

void Instrument::log(std::string_view peer, std::string_view text) const {
    // Ranks the text alone, before the peer is put in front, so the peer's name has no say in the
    // priority.
    log(peer, text, logPriority(text));
}

void Instrument::log(std::string_view peer, std::string_view text, LogPriority priority) const {
    std::string line(peer);
    line += ": ";
    line += text;
    sink(priority, line);
}

} // namespace brenlow::server
