/*
 * Runs the sweeps one after another on the caller's thread and counts them, including one that
 * returned false.
 */
#include "cli/logic/SweepSchedule.h"

namespace brenlow::cli {

int64_t runSweeps(Clock& clock, Clock::Instant start, const SweepSchedule& schedule,
                  const std::function<bool()>& sweep) {
    const Clock::Instant end =
        schedule.duration ? start + *schedule.duration : Clock::Instant::max();
    // With a duration alone this is 0, which made, already 1 when first compared, never equals, so
    // the count sets no limit.
    const int64_t sweeps = schedule.count.value_or(schedule.duration ? 0 : 1);
    Clock::Instant next = start;
    int64_t made = 0;
    while (!clock.stopRequested()) {
        const bool goOn = sweep();
        if (++made == sweeps || !goOn) {
            break;
        }
        next += schedule.interval;
        const Clock::Instant now = clock.now();
        if (next < now) {
            next = now;
        }
        if (next >= end || !clock.waitUntil(next)) {
            break;
        }
    }
    return made;
}

} // namespace brenlow::cli
