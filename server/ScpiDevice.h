// What a session and its common commands ask of the instrument the session
// drives: who it is (*IDN?), how it resets (*RST), tests itself (*TST?) and
// takes a bus trigger (*TRG), whether a reading waits for that trigger
// (*OPC), whether commands that write may run, and where the session logs.
// The session knows nothing else of it; the instrument's own commands do.
#pragma once

#include "server/ErrorQueue.h"
#include "server/StatusRegisters.h"

#include <optional>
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

// *TST?'s outcome: 0 when every check passed, else the instrument's code of
// what failed, with a detail for the error queue.
struct SelfTest {
    int code = 0;
    std::string detail;
};

class ScpiDevice {
public:
    virtual ~ScpiDevice() = default;

    // Asked at every *IDN?; an error is queued in place of the reply.
    virtual std::variant<Identity, ScpiError> identity() = 0;
    // *RST for the session with peer, whose status registers' conditions
    // the instrument keeps: the instrument's settings back to their start;
    // an error when part of that failed on the hardware.
    virtual std::optional<ScpiError> reset(std::string_view peer, StatusRegisters& status) = 0;
    virtual SelfTest selfTest() = 0;
    // *TRG: false when nothing waits for a bus trigger (-211).
    virtual bool trigger(StatusRegisters& status) = 0;
    // A reading waits for its trigger: *OPC and *OPC? wait for it.
    virtual bool operationPending() const = 0;
    // When false, commands whose row writes are refused with -203.
    virtual bool allowWrites() const = 0;
    // One log line about the session with peer.
    virtual void log(std::string_view peer, std::string_view text) const = 0;
};

} // namespace brenlow::server
