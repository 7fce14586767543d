/*
 * Checks on the real clock that a wait runs its full time until SIGTERM sets the stop flag, and
 * ends early after that.
 */
#include "cli/logic/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace {

using brenlow::cli::SystemClock;

// One test only: the stop flag, once set, stays for the process.
TEST(SystemClock, StopSignalEndsAWaitAtOnceAndStays) {
    SystemClock clock;
    const auto start = clock.now();
    EXPECT_TRUE(clock.waitUntil(start + std::chrono::milliseconds(20)));
    EXPECT_GE(clock.now() - start, std::chrono::milliseconds(20));
    EXPECT_FALSE(clock.stopRequested());

    // Must come before the raise, as SIGTERM's default action would end the test process.
    brenlow::cli::installStopHandlers();
    std::raise(SIGTERM);
    EXPECT_TRUE(clock.stopRequested());
    const auto before = clock.now();
    EXPECT_FALSE(clock.waitUntil(before + std::chrono::hours(1)));
    EXPECT_LT(clock.now() - before, std::chrono::seconds(1));
}

} // namespace
