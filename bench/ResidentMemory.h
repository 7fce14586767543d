// The process's resident memory: now, for the benchmarks that watch it stay
// flat over many requests or ticks, and at its peak, for the start-up probes.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

inline long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident memory of this process image (VmHWM): unlike the rusage
// of a child, it does not count what the parent had before the exec.
inline long peakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}
