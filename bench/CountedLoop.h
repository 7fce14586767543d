// Under `valgrind --tool=callgrind --instr-atstart=no` only the measured loops
// are counted, with one dump per run named after its case: instruction
// counts, which other work on the machine does not disturb. Outside valgrind
// the requests cost a few instructions and do nothing.
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRENLOW_CALLGRIND 1
#endif

#include <string>
#include <utility>

// Counts from its construction to its end, then dumps the counts under the
// case's name.
class CountedLoop {
public:
    explicit CountedLoop(std::string caseName)
        : name(std::move(caseName)) {
#ifdef BRENLOW_CALLGRIND
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
#endif
    }
    CountedLoop(const CountedLoop&) = delete;
    CountedLoop& operator=(const CountedLoop&) = delete;
    ~CountedLoop() {
#ifdef BRENLOW_CALLGRIND
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
#endif
    }

private:
    std::string name;
};
