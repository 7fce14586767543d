// A clock for measurement runs in tests: no time passes while reading, each
// wait jumps to its deadline, and a stop can be requested after a number of
// waits, as SIGINT would.
#pragma once

#include "cli/logic/Clock.h"

#include <chrono>
#include <optional>
#include <vector>

// 2024-05-01T12:00:00.000Z
inline constexpr std::chrono::seconds kFakeWallStart{1714564800};

class FakeClock final : public brenlow::cli::Clock {
public:
    WallTime wallTime() override { return WallTime(kFakeWallStart) + (monotonic - Instant{}); }
    Instant now() override { return monotonic; }

    bool waitUntil(Instant deadline) override {
        waits.push_back(deadline - monotonic);
        if (stopAfterWaits && static_cast<int>(waits.size()) >= *stopAfterWaits) {
            stopped = true;
            return false;
        }
        monotonic = std::max(monotonic, deadline);
        return true;
    }
    bool stopRequested() override { return stopped; }

    // Each wait's length, in order.
    std::vector<Instant::duration> waits;
    std::optional<int> stopAfterWaits;
    bool stopped = false;
    Instant monotonic{};
};
