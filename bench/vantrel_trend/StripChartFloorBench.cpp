// The floor of the hand-drawn plots: a bare strip chart that shifts its
// pixels and draws the newest column, beside the same statistics labels set
// to the same texts on the same ticks.
#include "bench/vantrel_trend/PlotWindow.h"
#include "bench/vantrel_trend/TrendFeed.h"
#include "bench/vantrel_trend/TrendTicks.h"
#include "card/LineCounts.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/logic/TrendTrace.h"

#include <QColor>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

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

} // namespace
