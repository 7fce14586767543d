// One reading of one line, as a measurement run records it, and the
// statistics of a line over the run: what every sample writer writes.
#pragma once

#include "card/LineCounts.h"
#include "card/ReadingTexts.h"
#include "records/RunningStatistics.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace brenlow {

struct Sample {
    // When the line was read (UTC), and the seconds since the run started on
    // the monotonic clock.
    std::chrono::system_clock::time_point time;
    double secondsSinceStart = 0;
    int32_t card = 0;
    int line = 0;
    // The counts read.
    LineCounts counts;
    // The measurement tool's four texts.
    LineReadingTexts texts;
    // The numbers behind them; none where the text is kNoReading.
    std::optional<double> dutyPercent;
    std::optional<double> frequencyHz;
    double lowSeconds = 0;
    double highSeconds = 0;
};

// A sample of the given counts and their texts, with the exact numbers behind
// them (duty B / (A + B) * 100, frequency 125 MHz / P, a pulse count C is
// C * 8 us).
Sample makeSample(int32_t card, int line, const LineCounts& counts, const LineReadingTexts& texts);

// A line's statistics over a run.
struct LineSummary {
    int32_t card = 0;
    int line = 0;
    int64_t samples = 0;
    RunningStatistics frequencyHz;
    RunningStatistics dutyPercent;

    void add(const Sample& sample) {
        ++samples;
        frequencyHz.add(sample.frequencyHz);
        dutyPercent.add(sample.dutyPercent);
    }
};

} // namespace brenlow
