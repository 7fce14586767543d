/*
 * Checks the figures shown beside a trend: the statistics of a span, the texts of values and the
 * window title. For the statistics, a short script of events is played into a TrendHistory, a
 * TrendTrace with a single column is laid over the ticks wanted, and its result is compared with
 * the row's. The texts of values are checked against those made straight from the raw counts, so
 * that trend and panel cannot disagree.
 */
#include "vantrel/logic/TrendStatistics.h"

#include "card/ReadingTexts.h"
#include "support/RowName.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/logic/TrendTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using brenlow::LineCounts;
using vantrel::SpanStatistics;
using vantrel::TrendHistory;
using vantrel::TrendQuantity;

// One step of a scripted history of line 5: a tick with the given counts, a
// pause, or a change of card before the next tick.
struct Event {
    enum Kind { Tick, Pause, ChangeCard } kind = Tick;
    // Read only for a Tick; the other kinds leave it empty.
    LineCounts sample;
};

// The duty counts stay at 1 and 1, so only the frequency moves.
Event period(uint32_t p) {
    return {Event::Tick, LineCounts{p, 0, 0, 1, 1}};
}
// The first count is the low part and the second the high part: 1 and 3 read as 75 percent. The
// period stays at 1250, a steady 100 kHz.
Event duty(uint16_t a, uint16_t b) {
    return {Event::Tick, LineCounts{1250, 0, 0, a, b}};
}
// The line reads "- -" for both frequency and duty cycle.
Event dropout() {
    return {Event::Tick, LineCounts{}};
}
const Event kPause{Event::Pause, {}};
const Event kChangeCard{Event::ChangeCard, {}};

constexpr int kLine = 5;

// Plays the events into a history, one tick a second on card 0, 1, 2, ...;
// the other lines read a steady 1 MHz that must not leak into line 5's.
TrendHistory playedHistory(const std::vector<Event>& events) {
    // Has more room than any script has ticks, so nothing drops out and the tick at position k
    // stays at k + 1 seconds, which statisticsFrom relies on.
    TrendHistory history(64);
    int32_t card = 0;
    int64_t seconds = 0;
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Pause:
            history.pause();
            break;
        case Event::ChangeCard:
            // Records nothing by itself; the history learns of the change from the card number of
            // the next tick.
            ++card;
            break;
        case Event::Tick: {
            vantrel::TickSamples lines;
            lines.fill(LineCounts{125, 0, 0, 1, 3});
            lines[kLine] = event.sample;
            // Counted up before use, so the first tick lies at 1 s. Pauses and card changes take
            // no time.
            history.record(std::chrono::seconds(++seconds), card, lines);
            break;
        }
        }
    }
    return history;
}

// Periods of exact frequencies.
constexpr uint32_t k100kHz = 1250;
// The frequency is 125,000,000 divided by the period, so 1000 gives 125 kHz. These periods divide
// without remainder, which keeps the expected values exact.
constexpr uint32_t k125kHz = 1000;
constexpr uint32_t k250kHz = 500;
constexpr uint32_t k1MHz = 125;

using Stat = std::optional<double>;
const Stat kNone = std::nullopt;

struct StatisticsCase {
    const char* name;
    TrendQuantity quantity;
    std::vector<Event> events;
    // Position of the oldest tick inside the span; earlier ticks must not count.
    std::size_t firstTick;
    // In the order current, minimum, maximum, mean, largest step.
    SpanStatistics expected;
};

std::ostream& operator<<(std::ostream& os, const StatisticsCase& c) {
    return os << c.name;
}

void expectStat(const char* what, const Stat& actual, const Stat& expected) {
    SCOPED_TRACE(what);
    // A missing value must not be dereferenced below. The assertion leaves only this helper, so
    // the row's other statistics are still compared.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << actual.value_or(0.0);
    if (expected) {
        EXPECT_DOUBLE_EQ(*actual, *expected);
    }
}

// The statistics of a plot of one column whose span starts at `firstTick`.
SpanStatistics statisticsFrom(const TrendHistory& history, TrendQuantity quantity,
                              std::size_t firstTick) {
    // An empty history has no ticks to span, and the limit of 1 further down keeps the grid from
    // having no length. With 4 ticks and firstTick 2, the span is 2 s and begins at 3 s, so the
    // one column holds the ticks at 3 s and 4 s.
    const auto ticks = static_cast<int64_t>(history.size() - firstTick);
    // Tick k lies at k + 1 seconds.
    const vantrel::TrendGrid grid{std::chrono::seconds(std::max<int64_t>(ticks, 1)), 1,
                                  std::chrono::seconds(firstTick + 1)};
    vantrel::TrendTrace trace;
    trace.update(history, kLine, quantity, grid);
    if (!history.isEmpty()) {
        // Confirms that the column begins at the tick intended; otherwise the statistics would
        // cover other ticks than the row means. An empty history has no tick to line up with.
        EXPECT_EQ(trace.start(), std::chrono::seconds(firstTick + 1));
    }
    return trace.statistics();
}

class SpanStatisticsTest : public testing::TestWithParam<StatisticsCase> {};

TEST_P(SpanStatisticsTest, OverTheSpan) {
    const StatisticsCase& row = GetParam();
    const TrendHistory history = playedHistory(row.events);

    const SpanStatistics stats = statisticsFrom(history, row.quantity, row.firstTick);

    expectStat("current", stats.current, row.expected.current);
    expectStat("minimum", stats.minimum, row.expected.minimum);
    expectStat("maximum", stats.maximum, row.expected.maximum);
    expectStat("mean", stats.mean, row.expected.mean);
    expectStat("largest step", stats.largestStep, row.expected.largestStep);
}

constexpr auto F = TrendQuantity::Frequency;
constexpr auto D = TrendQuantity::DutyCycle;

// A step counts only between two neighbouring readings, and by its size, not its direction: 250 to
// 100 kHz is 150 kHz. A dropout, a pause or the edge of the span breaks the pair, so 100 kHz,
// pause, 1 MHz, 1 MHz has a largest step of 0, not 900 kHz. Dropouts stay out of the mean too. For
// the duty cycle, counts of 5 and 0 are such a gap: 50, 25, gap, 75 has a largest step of 25,
// although 25 to 75 would be 50.
INSTANTIATE_TEST_SUITE_P(
    Table, SpanStatisticsTest,
    testing::Values(
        StatisticsCase{"EmptyHistoryHasNothing", F, {}, 0, {kNone, kNone, kNone, kNone, kNone}},
        StatisticsCase{"SteadyLineStepsByNothing",
                       F,
                       {period(k100kHz), period(k100kHz), period(k100kHz)},
                       0,
                       {1e5, 1e5, 1e5, 1e5, 0.0}},
        StatisticsCase{"OneReadingHasNoStep", F, {period(k100kHz)}, 0, {1e5, 1e5, 1e5, 1e5, kNone}},
        StatisticsCase{"DropoutIsAGapNotAZero",
                       F,
                       {period(k100kHz), dropout(), period(k125kHz)},
                       0,
                       {1.25e5, 1e5, 1.25e5, 1.125e5, kNone}},
        StatisticsCase{"DropoutNowReadsAsNothing",
                       F,
                       {period(k100kHz), period(k125kHz), dropout()},
                       0,
                       {kNone, 1e5, 1.25e5, 1.125e5, 2.5e4}},
        StatisticsCase{"OnlyDropoutsHaveNothing",
                       F,
                       {dropout(), dropout()},
                       0,
                       {kNone, kNone, kNone, kNone, kNone}},
        StatisticsCase{"LargestStepDownward",
                       F,
                       {period(k250kHz), period(k100kHz), period(k125kHz)},
                       0,
                       {1.25e5, 1e5, 2.5e5, 475e3 / 3, 1.5e5}},
        StatisticsCase{"LargestStepUpward",
                       F,
                       {period(k100kHz), period(k125kHz), period(k1MHz)},
                       0,
                       {1e6, 1e5, 1e6, 1.225e6 / 3, 8.75e5}},
        StatisticsCase{"PauseBreaksNeighbours",
                       F,
                       {period(k100kHz), kPause, period(k1MHz), period(k1MHz)},
                       0,
                       {1e6, 1e5, 1e6, 2.1e6 / 3, 0.0}},
        StatisticsCase{
            "EarlierCardIsLeftOut",
            F,
            {period(k1MHz), period(k1MHz), kChangeCard, period(k100kHz), period(k125kHz)},
            0,
            {1.25e5, 1e5, 1.25e5, 1.125e5, 2.5e4}},
        StatisticsCase{"TicksBeforeTheSpanAreLeftOut",
                       F,
                       {period(k1MHz), period(k250kHz), period(k100kHz), period(k125kHz)},
                       2,
                       {1.25e5, 1e5, 1.25e5, 1.125e5, 2.5e4}},
        StatisticsCase{"NoStepFromATickBeforeTheSpan",
                       F,
                       {period(k1MHz), period(k100kHz)},
                       1,
                       {1e5, 1e5, 1e5, 1e5, kNone}},
        StatisticsCase{"DutyCycleGapsAndSteps",
                       D,
                       {duty(1, 1), duty(3, 1), duty(5, 0), duty(1, 3)},
                       0,
                       {75.0, 25.0, 75.0, 50.0, 25.0}},
        StatisticsCase{"DutyCycleOfAllHighIsHundred",
                       D,
                       {duty(0, 7), duty(1, 1)},
                       0,
                       {50.0, 50.0, 100.0, 75.0, 50.0}}),
    rowName<StatisticsCase>);

// --- Values read as the panels show them -------------------------------------

TEST(TrendValueTest, FrequencyReadsAsThePanelShowsIt) {
    // The periods include 0, which has no frequency, and lie on both sides of a change of unit:
    // 125000 is exactly 1 kHz and 125001 just below it. The largest period comes to a small
    // fraction of a hertz.
    for (const uint32_t p :
         {0u, 1u, 3u, 16u, 125u, 126u, 128u, 1250u, 125000u, 125001u, 1000000u, 0xFFFFFFFFu}) {
        for (const char* sep : {".", ","}) {
            SCOPED_TRACE(testing::Message() << "period " << p << " separator " << sep);
            EXPECT_EQ(statisticText(vantrel::frequencyHz(p), F, sep),
                      brenlow::frequencyText(p, sep));
        }
    }
}

TEST(TrendValueTest, DutyCycleReadsAsThePanelShowsIt) {
    struct Row {
        uint16_t a;
        uint16_t b;
    };
    // 65535 and 65535 add up to more than 16 bits hold, and must still read as half. A high count
    // of 0 is no reading, whatever the low count, while a low count of 0 is a full 100 percent.
    for (const Row row :
         {Row{5, 0}, Row{0, 0}, Row{0, 1}, Row{31, 1}, Row{1, 2}, Row{65535, 65535}, Row{1, 7}}) {
        for (const char* sep : {".", ","}) {
            SCOPED_TRACE(testing::Message() << row.a << "/" << row.b << " separator " << sep);
            EXPECT_EQ(statisticText(brenlow::dutyCyclePercent(row.a, row.b), D, sep),
                      brenlow::dutyCycleText(row.a, row.b, sep));
        }
    }
}

TEST(TrendValueTest, DifferencesAreSpelledInTheirOwnUnit) {
    struct Row {
        double hertz;
        const char* text;
    };
    // A difference of zero is a value and reads "0 Hz", unlike a line without a reading. Hertz are
    // shown whole, so 0.4 reads as 0 and 2.5 as 2, while 1234567 is rounded up to 1.235 MHz.
    for (const Row row :
         {Row{0.0, "0 Hz"}, Row{0.4, "0 Hz"}, Row{2.5, "2 Hz"}, Row{25000.0, "25 KHz"},
          Row{875000.0, "875 KHz"}, Row{1234567.0, "1.235 MHz"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(brenlow::frequencyValueText(row.hertz, "."), row.text);
    }
    EXPECT_EQ(brenlow::dutyCycleValueText(100.0 / 3.0, ","), "33,33%");
}

TEST(TrendTitleTest, NamesTheLineAndTheCardItShows) {
    struct Row {
        int line;
        std::optional<int32_t> card;
        const char* title;
    };
    // The port letter advances every eight lines and the digit is the remainder: 20 is 2 * 8 + 4,
    // hence C4. No card given leaves the title without an ending, whereas card -1 is spelled out
    // as "No Card".
    for (const Row& row :
         {Row{20, std::nullopt, "Bit 20 (Port C4) Trend"},
          Row{20, 0, "Bit 20 (Port C4) Trend, Card 0"}, Row{0, 1, "Bit 0 (Port A0) Trend, Card 1"},
          Row{23, 12, "Bit 23 (Port C7) Trend, Card 12"},
          Row{8, -1, "Bit 8 (Port B0) Trend, No Card"}}) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(vantrel::trendTitle(row.line, row.card), row.title);
    }
}

} // namespace
