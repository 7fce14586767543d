// How much each log line of the server matters, as the journal ranks them:
// syslog's levels, which sd-daemon(3)'s "<N>" line prefixes carry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brenlow::server {

enum class LogPriority {
    // The card or the system failed what the server asked of it.
    Error = 3,
    // A client or request turned away, or a setting that exposes the card.
    Warning = 4,
    // Everything else: connections, writes, start and stop.
    Info = 6,
};

// Receives each log line with its priority, without a line end.
using PrioritizedLogSink = std::function<void(LogPriority priority, const std::string& line)>;

// The priority of what a log line reports, from its text without the peer
// in front. The server's lines are made in many places (the sessions, the
// socket loop, the card's commands, the metrics) and their texts are what
// operators and tests read, so their rank is read off the text here, once,
// rather than carried through every caller.
LogPriority logPriority(std::string_view text);

// "<N>" for sd-daemon(3): the journal reads it off the front of a line that
// goes to it through standard error.
std::string journalPrefix(LogPriority priority);

} // namespace brenlow::server
