// The process's resident memory now, for the benchmarks that watch it stay
// flat over many requests or ticks.
#pragma once

#include <unistd.h>

#include <fstream>

inline long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
