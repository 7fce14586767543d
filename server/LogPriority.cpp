#include "server/LogPriority.h"

#include <array>

namespace brenlow::server {

namespace {

// A register access's line ends with the card's status ("Mem +64 < 000009C4
// Status: 0000"); any status but 0 is a failed access.
bool endsWithFailingStatus(std::string_view text) {
    constexpr std::string_view kStatus = " Status: ";
    const std::size_t at = text.rfind(kStatus);
    if (at == std::string_view::npos) {
        return false;
    }
    const std::string_view status = text.substr(at + kStatus.size());
    return !status.empty() && status.find_first_not_of('0') != std::string_view::npos;
}

} // namespace

LogPriority logPriority(std::string_view text) {
    // What a line starts with comes first: a refused command's line quotes
    // the client's text, which must not be able to raise its own rank.
    struct Start {
        std::string_view text;
        LogPriority priority;
    };
    constexpr std::array kStarts{
        // A card write that answered a failing status, and the pulse
        // update's summary after one.
        Start{"FAIL: ", LogPriority::Error},
        Start{"Error ", LogPriority::Error},
        Start{"Failed to ", LogPriority::Error},
        // A command, line or connection turned away, and the start's
        // warnings.
        Start{"warning: ", LogPriority::Warning},
        Start{"refused ", LogPriority::Warning},
        Start{"connection refused", LogPriority::Warning},
    };
    for (const Start& start : kStarts) {
        if (text.starts_with(start.text)) {
            return start.priority;
        }
    }
    // A space selection or register access that answered a failing status,
    // or the system refusing the server something.
    if (text.find(" answered status ") != std::string_view::npos ||
        text.find(" failed: ") != std::string_view::npos || endsWithFailingStatus(text)) {
        return LogPriority::Error;
    }
    return LogPriority::Info;
}

std::string journalPrefix(LogPriority priority) {
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

} // namespace brenlow::server
