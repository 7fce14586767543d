// How the trend benchmarks run their windows: shown and settled first, then
// ticked, each tick timed.
#pragma once

#include "bench/CountedLoop.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

inline void settle(QWidget& window) {
    window.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Worst and mean tick in milliseconds, beside the benchmark's own figure.
struct TickClock {
    double worst = 0.0;
    void report(benchmark::State& state) const { state.counters["worst_tick_ms"] = worst; }
};

// The ticks alone are counted under callgrind, one dump per run, named
// "<name>/<ticks>".
template <class Tick> void runTicks(benchmark::State& state, const char* name, Tick&& tick) {
    TickClock clock;
    {
        const CountedLoop counted(std::string(name) + "/" + std::to_string(state.max_iterations));
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            tick();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            clock.worst = std::max(clock.worst, took.count());
        }
    }
    clock.report(state);
}
