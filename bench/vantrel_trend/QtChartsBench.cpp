// For comparison, the 24 trend windows drawn with Qt Charts, which the
// program does not use: every series replaced each tick, with all of the
// hour's samples or with two points per pixel column.
#include "bench/vantrel_trend/TrendFeed.h"
#include "bench/vantrel_trend/TrendTicks.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTrace.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

// Draws one line's two quantities as Qt Charts line series and measures what a tick costs that
// way. runCharts builds one ChartWindow per line, fills it once before the measurement, then on
// each tick advances the feed, hands the history to every window and lets Qt process its events.
// The two benchmarks differ only in the method they pass as show: one rebuilds the series from the
// samples, the other from the pixel columns of a TrendTrace. Both replace the points and then set
// the axis ranges themselves.
struct ChartWindow : QWidget {
    int line;
    std::array<QLineSeries*, 2> series{};
    std::array<QValueAxis*, 2> timeAxes{};
    std::array<QValueAxis*, 2> valueAxes{};
    std::array<QChartView*, 2> views{};
    // Used by showColumns alone and kept from tick to tick, so that update is called on the same
    // trace again.
    std::array<vantrel::TrendTrace, 2> traces;

    explicit ChartWindow(int lineNumber)
        : line(lineNumber) {
        auto* layout = new QVBoxLayout(this);
        for (std::size_t q = 0; q < 2; ++q) {
            auto* chart = new QChart;
            chart->legend()->hide();
            series[q] = new QLineSeries(chart);
            // The series and both axes must belong to the chart before attachAxis, which refuses
            // an axis or series the chart does not have.
            chart->addSeries(series[q]);
            timeAxes[q] = new QValueAxis(chart);
            valueAxes[q] = new QValueAxis(chart);
            chart->addAxis(timeAxes[q], Qt::AlignBottom);
            chart->addAxis(valueAxes[q], Qt::AlignLeft);
            series[q]->attachAxis(timeAxes[q]);
            series[q]->attachAxis(valueAxes[q]);
            // The view takes ownership of the chart, and with it the series and axes.
            views[q] = new QChartView(chart, this);
            layout->addWidget(views[q]);
        }
        resize(640, 520);
    }

    // Every sample of the hour that has a value.
    void showAllSamples(const vantrel::TrendHistory& history) {
        for (std::size_t q = 0; q < 2; ++q) {
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(history.size()));
            // The first point overwrites both zeros, so they never widen the range: readings 5, 3,
            // 8 give 3 to 8, not 0 to 8.
            double low = 0.0;
            double high = 0.0;
            for (std::size_t tick = 0; tick < history.size(); ++tick) {
                const auto value = sampleValue(history.sample(tick, line), kQuantities[q]);
                // A sample without a value adds no point, so the line runs straight from the
                // reading before the gap to the one after it.
                if (value) {
                    low = points.isEmpty() ? *value : std::min(low, *value);
                    high = points.isEmpty() ? *value : std::max(high, *value);
                    // Milliseconds become seconds: 90500 is drawn at x = 90.5.
                    points.append(
                        QPointF(static_cast<double>(history.time(tick).count()) / 1000.0, *value));
                }
            }
            series[q]->replace(points);
            timeAxes[q]->setRange(points.front().x(), points.back().x());
            valueAxes[q]->setRange(low, high);
        }
    }

    // Two points a pixel column: its lowest and highest reading.
    void showColumns(const vantrel::TrendHistory& history) {
        for (std::size_t q = 0; q < 2; ++q) {
            // Read anew on each call, because the plot area changes with the window's layout and
            // the room the axis labels take. The fraction is cut off.
            const int columns = static_cast<int>(views[q]->chart()->plotArea().width());
            vantrel::TrendTrace& trace = traces[q];
            trace.update(
                history, line, kQuantities[q],
                vantrel::TrendGrid{kHour, std::max(columns, 1), std::chrono::milliseconds(0)});
            const auto& traced = trace.columns();
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(2 * traced.size()));
            for (std::size_t c = 0; c < traced.size(); ++c) {
                if (traced[c].hasValue) {
                    // Both points share an x, which makes a vertical stroke: column 7 from 2 to 5
                    // gives (7, 2) and (7, 5), and the line then slants to the low of the next
                    // column that has a value.
                    points.append(QPointF(static_cast<double>(c), traced[c].low));
                    points.append(QPointF(static_cast<double>(c), traced[c].high));
                }
            }
            series[q]->replace(points);
            // The x axis counts columns here, not seconds.
            timeAxes[q]->setRange(0.0, static_cast<double>(traced.size()));
            // Without any reading the axis falls back to 0 to 1.
            valueAxes[q]->setRange(trace.lowest().value_or(0.0), trace.highest().value_or(1.0));
        }
    }
};

template <class Show> void runCharts(benchmark::State& state, const char* name, Show show) {
    Feed feed;
    std::vector<std::unique_ptr<ChartWindow>> windows;
    for (int n = 0; n < kWindows; ++n) {
        windows.push_back(std::make_unique<ChartWindow>(n));
        // Comes before the first show, since showColumns takes its column count from the laid-out
        // plot area.
        settle(*windows.back());
        show(*windows.back(), feed.history);
    }
    QCoreApplication::processEvents();
    runTicks(state, name, [&] {
        feed.next();
        for (const auto& window : windows) {
            show(*window, feed.history);
        }
        // Handles the repaints the new points have queued within the tick, so that drawing counts
        // towards it.
        QCoreApplication::processEvents();
    });
}

void BM_TrendWindowsQtChartsAllSamples(benchmark::State& state) {
    runCharts(state, "qt_charts_all_samples",
              [](ChartWindow& window, const vantrel::TrendHistory& history) {
                  window.showAllSamples(history);
              });
}
BENCHMARK(BM_TrendWindowsQtChartsAllSamples)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_TrendWindowsQtChartsColumns(benchmark::State& state) {
    runCharts(state, "qt_charts_columns",
              [](ChartWindow& window, const vantrel::TrendHistory& history) {
                  window.showColumns(history);
              });
}
BENCHMARK(BM_TrendWindowsQtChartsColumns)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
