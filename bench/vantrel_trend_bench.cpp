// What trends cost. The measurement window's poll with all 24 trend windows
// open on the hour's span, and resident memory over a simulated day of polls.
// Beside them, the parts: a tick records one sample of every line into a full
// hour of history; then each of 24 trend plots on the hour's span brings its
// two traces and statistics up to date and paints: drawn by hand (TrendPlot,
// its picture kept and shifted), against its floor, a bare strip chart that
// shifts its pixels and draws the newest column beside the same statistics
// labels set to the same texts, and, for comparison, with Qt Charts
// (every series replaced each tick, with all of the hour's samples or with
// two points per pixel column); and the traces read afresh, which is what a
// plot pays when it moves.
#include "bench/CountedLoop.h"
#include "fake/FakeKestly.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/logic/TrendTrace.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/TrendPlot.h"
#include "vantrel/ui/TrendWindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vantrel::TrendQuantity;

constexpr std::chrono::milliseconds kHour = 1h;
constexpr int kWindows = 24;
constexpr std::array kQuantities{TrendQuantity::Frequency, TrendQuantity::DutyCycle};

// Every line wanders slowly around 100 kHz and 50 %, each at its own pace,
// and drops out ("- -") one tick in 500.
vantrel::TickSamples samplesAt(int64_t tick) {
    vantrel::TickSamples lines;
    for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
        const double phase = static_cast<double>(tick) / (60.0 + n) + n;
        if ((tick + n * 37) % 500 == 0) {
            lines[static_cast<std::size_t>(n)] = brenlow::LineCounts{};
            continue;
        }
        const auto period = static_cast<uint32_t>(1250 + std::lround(20.0 * std::sin(phase)));
        const auto high = static_cast<uint16_t>(625 + std::lround(60.0 * std::cos(phase)));
        lines[static_cast<std::size_t>(n)] =
            brenlow::LineCounts{period, 63, 62, static_cast<uint16_t>(1250 - high), high};
    }
    return lines;
}

struct Feed {
    vantrel::TrendHistory history;
    int64_t tick = 0;

    Feed() {
        while (tick < static_cast<int64_t>(history.capacity())) {
            next();
        }
    }
    void next() {
        history.record(std::chrono::seconds(tick), 0, samplesAt(tick));
        ++tick;
    }
};

void settle(QWidget& window) {
    window.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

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

// Resident memory of this process in KiB, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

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
                afterHour = residentKiB();
            }
        }
        afterDay = residentKiB();
        benchmark::DoNotOptimize(history);
    }
    state.counters["rss_after_hour_KiB"] = static_cast<double>(afterHour);
    state.counters["rss_after_day_KiB"] = static_cast<double>(afterDay);
}
BENCHMARK(BM_TrendHistoryDay)->Unit(benchmark::kMillisecond)->Iterations(1);

// Worst and mean tick in milliseconds, beside the benchmark's own figure.
struct TickClock {
    double worst = 0.0;
    void report(benchmark::State& state) const { state.counters["worst_tick_ms"] = worst; }
};

// The ticks alone are counted under callgrind, one dump per run.
template <class Tick> void runTicks(benchmark::State& state, const char* name, Tick&& tick) {
    TickClock clock;
    {
        const CountedLoop counted(name);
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

// --- The measurement window's poll ---------------------------------------

// The card answers what samplesAt gives for the poll being made.
vantrel::TickSamples cardSamples;

uint32_t cardCount(const fake::Call& call) {
    const uint32_t line = (call.offset >> 8) - 1;
    if (line >= cardSamples.size()) {
        return 0;
    }
    const brenlow::LineCounts& counts = cardSamples[line];
    switch (call.offset & 0xFF) {
    case 0x30:
        return counts.dutyLow;
    case 0x34:
        return counts.dutyHigh;
    case 0x1C:
        return counts.period;
    case 0x20:
        return counts.lowPulse;
    default:
        return counts.highPulse;
    }
}

// The measurement window started on one scripted card, its timer held and
// its polls stamped by a clock the benchmark moves a second a poll.
struct PolledWindow {
    vantrel::MeasurementWindow window;
    int64_t tick = 0;

    PolledWindow() {
        window.setTickClock([this] { return std::chrono::milliseconds(tick * 1000); });
        window.findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        window.findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
    }
    void poll() {
        cardSamples = samplesAt(tick);
        window.pollLines();
        fake::calls().clear();
        ++tick;
    }
};

void scriptBenchCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = fake::CardInfo{true, 0xC60, "Bench card", std::nullopt, 0};
    fake::script().answer = cardCount;
}

// A poll of the measurement window after an hour of polls, with every line's
// trend window open on the hour's span: the poll, the plots' and statistics'
// updates and their painting.
void BM_VantrelPollAllTrendWindows(benchmark::State& state) {
    scriptBenchCard();
    PolledWindow polled;
    settle(polled.window);
    while (polled.tick < static_cast<int64_t>(vantrel::TrendHistory::kDefaultTicks)) {
        polled.poll();
    }
    for (int line = 0; line < kWindows; ++line) {
        vantrel::TrendWindow* trend = polled.window.showTrend(line);
        trend->findChild<QComboBox*>(QStringLiteral("spanCombo"))->setCurrentIndex(2);
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    runTicks(state, "poll_24_trend_windows", [&] {
        polled.poll();
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_VantrelPollAllTrendWindows)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// A day of polls of the measurement window on a simulated clock: resident
// memory after the first hour and after the day, which the history's ring
// keeps equal.
void BM_VantrelPollDay(benchmark::State& state) {
    long afterHour = 0;
    long afterDay = 0;
    for (auto _ : state) {
        scriptBenchCard();
        PolledWindow polled;
        while (polled.tick < 24 * 3600) {
            polled.poll();
            if (polled.tick == 3660) {
                afterHour = residentKiB();
            }
        }
        afterDay = residentKiB();
    }
    state.counters["rss_after_hour_KiB"] = static_cast<double>(afterHour);
    state.counters["rss_after_day_KiB"] = static_cast<double>(afterDay);
}
BENCHMARK(BM_VantrelPollDay)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Drawn by hand ---------------------------------------------------------

// The grid offset of window n: the windows' plots move on different ticks.
std::chrono::milliseconds staggered(std::size_t n, int columns) {
    return std::chrono::milliseconds(kHour.count() * static_cast<int64_t>(n) /
                                     (int64_t{columns} * kWindows));
}

// A statistics label as a trend window makes it: of a fixed size, so that a
// new text repaints the label alone and lays out nothing.
QLabel* statisticLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(label->fontMetrics().horizontalAdvance(QStringLiteral("999.999 KHz")) + 8,
                        label->fontMetrics().height() + 4);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The two plots and the statistics of one line, as a trend window holds them.
struct PlotWindow : QWidget {
    int line;
    std::chrono::milliseconds offset;
    std::array<vantrel::TrendPlot*, 2> plots;
    std::array<std::array<QLabel*, 5>, 2> statistics{};
    // The values the labels show: a label is set only when its value changed.
    std::array<std::array<std::optional<double>, 5>, 2> shown{};

    PlotWindow(int lineNumber, std::chrono::milliseconds gridOffset)
        : line(lineNumber)
        , offset(gridOffset)
        , plots{new vantrel::TrendPlot(TrendQuantity::Frequency, this),
                new vantrel::TrendPlot(TrendQuantity::DutyCycle, this)} {
        auto* layout = new QVBoxLayout(this);
        for (std::size_t q = 0; q < 2; ++q) {
            layout->addWidget(plots[q]);
            auto* row = new QHBoxLayout;
            for (QLabel*& label : statistics[q]) {
                label = statisticLabel(this);
                row->addWidget(label);
            }
            layout->addLayout(row);
        }
        plots[1]->setTimeLabels({QStringLiteral("-60 min"), QStringLiteral("-45 min"),
                                 QStringLiteral("-30 min"), QStringLiteral("-15 min"),
                                 QStringLiteral("now")});
        resize(640, 520);
    }

    void showTick(const vantrel::TrendHistory& history) {
        for (std::size_t q = 0; q < 2; ++q) {
            plots[q]->showTrend(history, line, kHour, offset, ".");
            const vantrel::SpanStatistics stats = plots[q]->trace().statistics();
            const std::array values{stats.current, stats.minimum, stats.maximum, stats.mean,
                                    stats.largestStep};
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (values[k] == shown[q][k]) {
                    continue;
                }
                shown[q][k] = values[k];
                const QString text =
                    QString::fromStdString(statisticText(values[k], kQuantities[q], "."));
                if (statistics[q][k]->text() != text) {
                    statistics[q][k]->setText(text);
                }
            }
        }
    }
};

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

// --- The floor: a strip chart ----------------------------------------------

// The trace as a strip chart draws it on the same time axis as the trend
// plots: when a tick starts a new column its pixels shift a column, and the
// newest column is drawn from its lowest to its highest sample on a fixed
// axis; nothing else is known or drawn.
struct StripChart : QWidget {
    QPixmap picture;
    vantrel::TrendGrid grid;
    int64_t newest = 0;
    double low = 0.0;
    double high = 0.0;

    explicit StripChart(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {560, 200}; }
    void resizeEvent(QResizeEvent*) override {
        picture = QPixmap(size());
        picture.fill(Qt::white);
        grid.columns = width();
    }
    void addSample(std::chrono::milliseconds time, std::optional<double> share) {
        const int64_t column = grid.column(time);
        const int x = width() - 1;
        if (column != newest) {
            const auto moved = static_cast<int>(std::min<int64_t>(column - newest, width()));
            picture.scroll(-moved, 0, picture.rect());
            QPainter painter(&picture);
            painter.fillRect(QRect(width() - moved, 0, moved, height()), Qt::white);
            newest = column;
            low = share.value_or(0.0);
            high = low;
            update();
        } else {
            low = std::min(low, share.value_or(low));
            high = std::max(high, share.value_or(high));
            update(QRect(x, 0, 1, height()));
        }
        QPainter painter(&picture);
        painter.fillRect(QRect(x, 0, 1, height()), Qt::white);
        const int top = static_cast<int>((1.0 - high) * (height() - 1));
        const int bottom = static_cast<int>((1.0 - low) * (height() - 1));
        painter.fillRect(QRect(x, top, 1, bottom - top + 1), QColor(0, 84, 166));
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawPixmap(event->rect(), picture, event->rect());
    }
};

// A label text a trend window sets on a tick: which window, which label.
struct LabelText {
    std::size_t window = 0;
    std::size_t label = 0;
    QString text;
};

// The statistics texts the trend windows set on each of `ticks` ticks after
// the hour of `feed`, from the same traces (`columns` columns, grids
// staggered), as they set them: only where the text changes.
std::vector<std::vector<LabelText>> statisticTexts(Feed feed, int columns, int ticks) {
    std::vector<std::array<vantrel::TrendTrace, 2>> traces(kWindows);
    std::vector<std::array<QString, 10>> shown(kWindows);
    std::vector<std::vector<LabelText>> texts;
    for (int tick = -1; tick < ticks; ++tick) {
        if (tick >= 0) {
            feed.next();
        }
        std::vector<LabelText> set;
        for (std::size_t n = 0; n < kWindows; ++n) {
            const std::chrono::milliseconds offset(staggered(n, columns));
            for (std::size_t q = 0; q < 2; ++q) {
                traces[n][q].update(feed.history, static_cast<int>(n), kQuantities[q],
                                    vantrel::TrendGrid{kHour, columns, offset});
                const vantrel::SpanStatistics stats = traces[n][q].statistics();
                const std::array values{stats.current, stats.minimum, stats.maximum, stats.mean,
                                        stats.largestStep};
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const QString text =
                        QString::fromStdString(statisticText(values[k], kQuantities[q], "."));
                    if (text != shown[n][q * 5 + k]) {
                        shown[n][q * 5 + k] = text;
                        set.push_back({n, q * 5 + k, text});
                    }
                }
            }
        }
        if (tick >= 0) {
            texts.push_back(std::move(set));
        }
    }
    return texts;
}

// Two strip charts and the statistics labels, laid out as PlotWindow.
struct StripWindow : QWidget {
    int line;
    std::array<StripChart*, 2> strips;
    std::array<QLabel*, 10> statistics{};

    explicit StripWindow(int lineNumber)
        : line(lineNumber)
        , strips{new StripChart(this), new StripChart(this)} {
        auto* layout = new QVBoxLayout(this);
        for (std::size_t q = 0; q < 2; ++q) {
            layout->addWidget(strips[q]);
            auto* row = new QHBoxLayout;
            for (std::size_t k = 0; k < 5; ++k) {
                statistics[q * 5 + k] = statisticLabel(this);
                row->addWidget(statistics[q * 5 + k]);
            }
            layout->addLayout(row);
        }
        resize(640, 520);
    }

    // The newest sample, on a fixed axis.
    void showTick(const vantrel::TrendHistory& history) {
        const std::size_t newest = history.size() - 1;
        const brenlow::LineCounts& sample = history.sample(newest, line);
        for (std::size_t q = 0; q < 2; ++q) {
            const std::optional<double> value = sampleValue(sample, kQuantities[q]);
            strips[q]->addSample(
                history.time(newest),
                value ? std::optional<double>(q == 0 ? *value / 200e3 : *value / 100.0)
                      : std::nullopt);
        }
    }
};

constexpr int kFloorTicks = 1000;

void BM_TrendWindowsStripChartFloor(benchmark::State& state) {
    Feed feed;
    std::vector<std::unique_ptr<StripWindow>> windows;
    for (int n = 0; n < kWindows; ++n) {
        windows.push_back(std::make_unique<StripWindow>(n));
        settle(*windows.back());
    }
    // As many columns as the trend plots have, which are a little narrower.
    PlotWindow plotWindow(0, std::chrono::milliseconds(0));
    settle(plotWindow);
    plotWindow.showTick(feed.history);
    const int columns = static_cast<int>(plotWindow.plots[0]->trace().columns().size());
    const std::vector<std::vector<LabelText>> texts = statisticTexts(feed, columns, kFloorTicks);
    for (int n = 0; n < kWindows; ++n) {
        for (StripChart* strip : windows[static_cast<std::size_t>(n)]->strips) {
            strip->grid = vantrel::TrendGrid{kHour, strip->width(),
                                             staggered(static_cast<std::size_t>(n), columns)};
            strip->newest = strip->grid.column(feed.history.time(feed.history.size() - 1));
        }
    }
    QCoreApplication::processEvents();
    std::size_t tick = 0;
    runTicks(state, "strip_chart_floor", [&] {
        feed.next();
        for (const auto& window : windows) {
            window->showTick(feed.history);
        }
        for (const LabelText& set : texts[tick % texts.size()]) {
            windows[set.window]->statistics[set.label]->setText(set.text);
        }
        ++tick;
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_TrendWindowsStripChartFloor)->Unit(benchmark::kMillisecond)->Iterations(kFloorTicks);

// --- Qt Charts -------------------------------------------------------------

struct ChartWindow : QWidget {
    int line;
    std::array<QLineSeries*, 2> series{};
    std::array<QValueAxis*, 2> timeAxes{};
    std::array<QValueAxis*, 2> valueAxes{};
    std::array<QChartView*, 2> views{};
    std::array<vantrel::TrendTrace, 2> traces;

    explicit ChartWindow(int lineNumber)
        : line(lineNumber) {
        auto* layout = new QVBoxLayout(this);
        for (std::size_t q = 0; q < 2; ++q) {
            auto* chart = new QChart;
            chart->legend()->hide();
            series[q] = new QLineSeries(chart);
            chart->addSeries(series[q]);
            timeAxes[q] = new QValueAxis(chart);
            valueAxes[q] = new QValueAxis(chart);
            chart->addAxis(timeAxes[q], Qt::AlignBottom);
            chart->addAxis(valueAxes[q], Qt::AlignLeft);
            series[q]->attachAxis(timeAxes[q]);
            series[q]->attachAxis(valueAxes[q]);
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
            double low = 0.0;
            double high = 0.0;
            for (std::size_t tick = 0; tick < history.size(); ++tick) {
                const auto value = sampleValue(history.sample(tick, line), kQuantities[q]);
                if (value) {
                    low = points.isEmpty() ? *value : std::min(low, *value);
                    high = points.isEmpty() ? *value : std::max(high, *value);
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
                    points.append(QPointF(static_cast<double>(c), traced[c].low));
                    points.append(QPointF(static_cast<double>(c), traced[c].high));
                }
            }
            series[q]->replace(points);
            timeAxes[q]->setRange(0.0, static_cast<double>(traced.size()));
            valueAxes[q]->setRange(trace.lowest().value_or(0.0), trace.highest().value_or(1.0));
        }
    }
};

template <class Show> void runCharts(benchmark::State& state, const char* name, Show show) {
    Feed feed;
    std::vector<std::unique_ptr<ChartWindow>> windows;
    for (int n = 0; n < kWindows; ++n) {
        windows.push_back(std::make_unique<ChartWindow>(n));
        settle(*windows.back());
        show(*windows.back(), feed.history);
    }
    QCoreApplication::processEvents();
    runTicks(state, name, [&] {
        feed.next();
        for (const auto& window : windows) {
            show(*window, feed.history);
        }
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
