// The run every benchmark program's main() ends with, after setting up what
// its benchmarks need.
#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks the command line selects; 1 for an unknown argument.
inline int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
