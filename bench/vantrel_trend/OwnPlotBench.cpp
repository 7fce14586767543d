// The 24 trend windows' plots drawn by hand: each TrendPlot brings its trace
// and statistics up to date on a tick and paints, its picture kept and
// shifted; with the windows' grids aligned, or staggered so that they move
// on different ticks.
#include "bench/vantrel_trend/PlotWindow.h"
#include "bench/vantrel_trend/TrendFeed.h"
#include "bench/vantrel_trend/TrendTicks.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

// range(0) != 0: the grids of the windows lie 1/24 of a column apart, so
// that they move (and repaint whole) on different ticks.
void BM_TrendWindowsOwnPlot(benchmark::State& state) {
    Feed feed;
    std::vector<std::unique_ptr<PlotWindow>> windows;
    for (int n = 0; n < kWindows; ++n) {
        windows.push_back(std::make_unique<PlotWindow>(n, std::chrono::milliseconds(0)));
        settle(*windows.back());
    }
    windows.front()->showTick(feed.history);
    const int columns = static_cast<int>(windows.front()->plots[0]->trace().columns().size());
    for (int n = 0; n < kWindows; ++n) {
        if (state.range(0) != 0) {
            windows[static_cast<std::size_t>(n)]->offset =
                staggered(static_cast<std::size_t>(n), columns);
        }
        windows[static_cast<std::size_t>(n)]->showTick(feed.history);
    }
    QCoreApplication::processEvents();
    runTicks(state, state.range(0) != 0 ? "own_plot_staggered" : "own_plot_aligned", [&] {
        feed.next();
        for (const auto& window : windows) {
            window->showTick(feed.history);
        }
        QCoreApplication::processEvents();
    });
    state.counters["columns"] = columns;
}
BENCHMARK(BM_TrendWindowsOwnPlot)
    ->ArgName("staggered")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

} // namespace
