// The schedule that brenlow measure and brenlow check keep: a sweep every
// interval from the start, until their count is made or their duration is
// over, or a stop is requested.
#pragma once

#include "cli/logic/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace brenlow::cli {

struct SweepSchedule {
    std::chrono::nanoseconds interval;
    // Sweeps to make; with neither count nor duration, one.
    std::optional<int64_t> count;
    std::optional<std::chrono::nanoseconds> duration;
};

// Calls sweep on the schedule from start until it returns false; the sweeps
// made. On time when the sweeps keep up; when one ran late, the next starts
// at once and the schedule continues from there.
int64_t runSweeps(Clock& clock, Clock::Instant start, const SweepSchedule& schedule,
                  const std::function<bool()>& sweep);

} // namespace brenlow::cli
