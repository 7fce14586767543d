// The instrument behind the server: the card every SCPI session and every
// scrape reaches, whether writes are allowed, the version *IDN? gives, and
// the server's log.
#pragma once

#include "card/LoggedWriter.h"
#include "server/LogPriority.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brenlow::server {

// Sessions use it one command at a time, so card access is serialized.
class Instrument {
public:
    Instrument(int32_t card, bool allowWrites, std::string version, PrioritizedLogSink log);
    // A log that takes the lines alone.
    Instrument(int32_t card, bool allowWrites, std::string version, LogSink log);

    int32_t card() const { return cardNumber; }
    bool allowWrites() const { return writesAllowed; }
    const std::string& version() const { return versionText; }

    // One log line "<peer>: <text>", ranked by what the text reports
    // (logPriority), or as the caller says.
    void log(std::string_view peer, std::string_view text) const;
    void log(std::string_view peer, std::string_view text, LogPriority priority) const;

private:
    int32_t cardNumber;
    bool writesAllowed;
    std::string versionText;
    PrioritizedLogSink sink;
};

} // namespace brenlow::server
