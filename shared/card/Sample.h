// One reading of one line, as a measurement run records it, and the
// statistics of a line over the run.
#pragma once

#include "card/LineCounts.h"
#include "card/ReadingTexts.h"
#include "card/RunningStatistics.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace brenlow {

struct Sample {
    // When the line was read (UTC), and the seconds since the run started on
    // the monotonic clock.
    std::chrono::system_clock::time_point time;
    double secondsSinceStart = 0;
    int32_t card = 0;
    int line = 0;
    // The measurement tool's four texts.
    LineReadingTexts texts;
    // The numbers behind them; none where the text is "- -".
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

// "2024-05-01T12:34:56.789Z": UTC, milliseconds (rounded down). Keeps the
// text of the last whole second, since a run writes many samples a second.
class IsoTimeText {
public:
    const std::string& text(std::chrono::system_clock::time_point time);

private:
    int64_t second = 0;
    bool haveSecond = false;
    std::string shown;
};

std::string isoTime(std::chrono::system_clock::time_point time);

// The shortest text without an exponent that reads back as the same double,
// "." as decimal point: "125000000", "0.000016".
std::string numberText(double value);

} // namespace brenlow
