// The samples every trend benchmark feeds: 24 lines wandering on a simulated
// clock a second a tick, and a history already holding its full hour.
#pragma once

#include "card/LineCounts.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>

inline constexpr std::chrono::milliseconds kHour = std::chrono::hours(1);
inline constexpr int kWindows = 24;
inline constexpr std::array kQuantities{vantrel::TrendQuantity::Frequency,
                                        vantrel::TrendQuantity::DutyCycle};

// Every line wanders slowly around 100 kHz and 50 %, each at its own pace,
// and drops out ("- -") one tick in 500.
inline vantrel::TickSamples samplesAt(int64_t tick) {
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

// A history filled to its capacity, an hour, then fed a tick at a time.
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

// The grid offset of window n: the windows' plots move on different ticks.
inline std::chrono::milliseconds staggered(std::size_t n, int columns) {
    return std::chrono::milliseconds(kHour.count() * static_cast<int64_t>(n) /
                                     (int64_t{columns} * kWindows));
}
