// The instrument behind the server, one for every SCPI session and every
// scrape: the card they reach, whether writes are allowed, the version
// *IDN? gives, the server's log, the pulse output's settings, which every
// connection shares, and the folder limits files are loaded from.
#pragma once

#include "card/LoggedWriter.h"
#include "server/LimitsFolder.h"
#include "server/LogPriority.h"
#include "server/PulseSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
    PulseSettings& pulse() { return pulseSettings; }

    // None unless the server was given one: MMEMory:LOAD:LIMit is refused.
    const std::optional<LimitsFolder>& limitsFolder() const { return limitsFiles; }
    void setLimitsFolder(std::optional<LimitsFolder> folder) { limitsFiles = std::move(folder); }

    // One log line "<peer>: <text>", ranked by what the text reports
    // (logPriority), or as the caller says.
    void log(std::string_view peer, std::string_view text) const;
    void log(std::string_view peer, std::string_view text, LogPriority priority) const;

private:
    int32_t cardNumber;
    bool writesAllowed;
    std::string versionText;
    PrioritizedLogSink sink;
    PulseSettings pulseSettings;
    std::optional<LimitsFolder> limitsFiles;
};

} // namespace brenlow::server
