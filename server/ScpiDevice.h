// What a session and its common commands ask of the instrument the session
// drives: who it is (*IDN?), how its settings reset (*RST), whether commands
// that write may run, and where the session logs. The session knows nothing
// else of it; the instrument's own commands do.
#pragma once

#include "server/ErrorQueue.h"

#include <string>
#include <string_view>
#include <variant>

namespace brenlow::server {

// The four fields of *IDN?'s reply, as the instrument names them.
struct Identity {
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string firmware;
};

class ScpiDevice {
public:
    virtual ~ScpiDevice() = default;

    // Asked at every *IDN?; an error is queued in place of the reply.
    virtual std::variant<Identity, ScpiError> identity() = 0;
    // *RST: the session's settings of the instrument back to their start.
    virtual void reset() = 0;
    // When false, commands whose row writes are refused with -203.
    virtual bool allowWrites() const = 0;
    // One log line about the session with peer.
    virtual void log(std::string_view peer, std::string_view text) const = 0;
};

} // namespace brenlow::server
