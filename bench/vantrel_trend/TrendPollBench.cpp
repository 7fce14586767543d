// The measurement window's poll with all 24 trend windows open on the hour's
// span, and the window's resident memory over a simulated day of polls.
#include "bench/ResidentMemory.h"
#include "bench/vantrel_trend/TrendFeed.h"
#include "bench/vantrel_trend/TrendTicks.h"
#include "card/LineCounts.h"
#include "fake/FakeKestly.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/TrendWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace {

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
                afterHour = residentKib();
            }
        }
        afterDay = residentKib();
    }
    state.counters["rss_after_hour_KiB"] = static_cast<double>(afterHour);
    state.counters["rss_after_day_KiB"] = static_cast<double>(afterDay);
}
BENCHMARK(BM_VantrelPollDay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
