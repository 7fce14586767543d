// Time for a measurement run: wall-clock stamps, a monotonic clock for the
// schedule, waiting, and whether the user asked the run to stop. Tests drive
// runs with a clock of their own.
#pragma once

#include <chrono>

namespace brenlow::cli {

class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual WallTime wallTime() = 0;
    virtual Instant now() = 0;
    // Waits until deadline; returns false at once when a stop is requested
    // before or while waiting.
    virtual bool waitUntil(Instant deadline) = 0;
    virtual bool stopRequested() = 0;
};

// The system's clocks; a stop is requested by SIGINT or SIGTERM once
// installStopHandlers() has run.
class SystemClock final : public Clock {
public:
    WallTime wallTime() override;
    Instant now() override;
    bool waitUntil(Instant deadline) override;
    bool stopRequested() override;
};

// SIGINT and SIGTERM then ask a run to stop instead of ending the process, so
// that it can write its statistics. A second signal ends the process as
// usual, for a run that does not stop.
void installStopHandlers();

} // namespace brenlow::cli
