// The trend logic without a window: the traces of all 24 lines read afresh,
// which is what a plot pays when it moves, and the history's resident memory
// over a simulated day of ticks.
#include "bench/ResidentMemory.h"
#include "bench/vantrel_trend/TrendFeed.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTrace.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

using vantrel::TrendQuantity;

// The logic alone: the two traces with their statistics (536 columns, as the
// windows' plots have) of all 24 lines over a full hour, read afresh.
void BM_TrendTracesAfresh(benchmark::State& state) {
    Feed feed;
    for (auto _ : state) {
        for (int line = 0; line < kWindows; ++line) {
            for (const TrendQuantity quantity : kQuantities) {
                vantrel::TrendTrace trace;
                trace.update(feed.history, line, quantity,
                             vantrel::TrendGrid{kHour, 536, std::chrono::milliseconds(0)});
                benchmark::DoNotOptimize(trace);
            }
        }
    }
}
BENCHMARK(BM_TrendTracesAfresh)->Unit(benchmark::kMillisecond);

// A day of ticks on a simulated clock into the history: resident memory after
// the first hour and after the day, which the ring keeps equal.
void BM_TrendHistoryDay(benchmark::State& state) {
    long afterHour = 0;
    long afterDay = 0;
    for (auto _ : state) {
        vantrel::TrendHistory history;
        for (int64_t tick = 0; tick < 24 * 3600; ++tick) {
            history.record(std::chrono::seconds(tick), 0, samplesAt(tick));
            if (tick == 3660) {
                afterHour = residentKib();
            }
        }
        afterDay = residentKib();
        benchmark::DoNotOptimize(history);
    }
    state.counters["rss_after_hour_KiB"] = static_cast<double>(afterHour);
    state.counters["rss_after_day_KiB"] = static_cast<double>(afterDay);
}
BENCHMARK(BM_TrendHistoryDay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
