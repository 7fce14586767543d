#include "kestly/BusSignalGuard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace sim {
namespace {

struct Guard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<bool> faulted{false};
};
constexpr int kGuards = 64;
Guard guards[kGuards];
struct sigaction previousBusAction;

// What SIGBUS would have done without this handler.
void chainBusSignal(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = previousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN && info->si_code <= 0) {
        return; // sent by a process, and ignored
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
        // A fault repeats when the handler returns and then ends the process
        // as it would have; a signal sent by a process is sent again.
        if (info->si_code <= 0) {
            raise(SIGBUS);
        }
        return;
    }
    previous.sa_handler(signal);
}

void onBusSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A positive code: raised by the kernel for this access, not sent.
    if (info->si_code > 0) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (Guard& guard : guards) {
            const uintptr_t begin = guard.begin.load(std::memory_order_acquire);
            if (begin == 0 || address < begin || address - begin >= kStateFileSize) {
                continue;
            }
            if (mmap(reinterpret_cast<void*>(begin), kStateFileSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                guard.faulted.store(true, std::memory_order_release);
                errno = savedErrno;
                return;
            }
        }
    }
    errno = savedErrno;
    chainBusSignal(signal, info, context);
}

// Installs the handler once, before the first mapping, keeping the one it
// replaces to chain to.
void installBusHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBusAction);
    });
}

} // namespace

int guardMapping(const StateFile* file) {
    installBusHandler();
    const auto begin = reinterpret_cast<uintptr_t>(file);
    for (int i = 0; i < kGuards; ++i) {
        uintptr_t free = 0;
        guards[i].faulted.store(false, std::memory_order_relaxed);
        if (guards[i].begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
            return i;
        }
    }
    return -1;
}

bool guardFaulted(int entry) {
    return entry >= 0 && guards[entry].faulted.load(std::memory_order_acquire);
}

void clearGuardFault(int entry) {
    if (entry >= 0) {
        guards[entry].faulted.store(false, std::memory_order_release);
    }
}

void forgetGuard(int entry) {
    if (entry >= 0) {
        guards[entry].begin.store(0, std::memory_order_release);
    }
}

} // namespace sim
