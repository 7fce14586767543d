#include "cli/logic/Clock.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>

namespace brenlow::cli {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop(int signal) {
    stopSignal = signal;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

Clock::WallTime SystemClock::wallTime() {
    return std::chrono::system_clock::now();
}

Clock::Instant SystemClock::now() {
    return std::chrono::steady_clock::now();
}

bool SystemClock::waitUntil(Instant deadline) {
    // The stop signals stay blocked between the check of the flag and the
    // wait, and ppoll unblocks them atomically: a signal arriving in between
    // still ends the wait at once.
    const sigset_t blocked = stopSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    while (stopSignal == 0) {
        const auto left = deadline - now();
        if (left <= Instant::duration::zero()) {
            break;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<std::time_t>(seconds.count()),
                               static_cast<long>((left - seconds).count())};
        if (ppoll(nullptr, 0, &timeout, &previous) < 0 && errno != EINTR) {
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return stopSignal == 0;
}

bool SystemClock::stopRequested() {
    return stopSignal != 0;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal ends the wait. SA_RESETHAND: the second one
    // ends the process.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace brenlow::cli
