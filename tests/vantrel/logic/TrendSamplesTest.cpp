/*
 * Checks the two ways one line's samples leave a TrendHistory: as CSV text for a span of ticks and
 * as a single readout at a point in time. Both draw on the same small history with a pause, a card
 * change and a tick without signal, so that a break in the data, a missing signal and a time
 * outside the data have to come out differently.
 */
#include "vantrel/logic/TrendSamples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace vantrel;
using std::chrono::milliseconds;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

TickSamples ticksOf(uint32_t period) {
    TickSamples lines{};
    for (auto& counts : lines) {
        // Only the period varies. Duty counts of 1 low and 3 high make 75 percent in every
        // exported row, and the pulse counts 10 and 200 come out as 0.00008 s and 0.0016 s, 8
        // microseconds a count.
        counts = brenlow::LineCounts{period, 10, 200, 1, 3};
    }
    return lines;
}

// Card 0 at 10, 11 and 12 s; Stop, Start at 20 and 21 s; card 1 at 22 s
// with no signal on any line.
TrendHistory gappedHistory() {
    TrendHistory history(16);
    history.record(milliseconds(10000), 0, ticksOf(125));
    history.record(milliseconds(11000), 0, ticksOf(125));
    history.record(milliseconds(12000), 0, ticksOf(250));
    history.pause();
    history.record(milliseconds(20000), 0, ticksOf(125));
    history.record(milliseconds(21000), 0, ticksOf(125));
    history.record(milliseconds(22000), 1, ticksOf(0));
    return history;
}

TEST(TrendSamples, ExportHoldsTheSpanWithItsGapAndCardChange) {
    const TrendHistory history = gappedHistory();

    // The export starts at position 2, the tick at 12 s, and kNoon is the wall clock time of the
    // newest tick at 22 s. The row for 12 s therefore reads ten seconds before noon. The pause
    // adds no row and shows only as the jump from :50 to :58, and a period of 0 leaves the
    // frequency empty.
    const std::string csv = trendCsv(history, 20, 2, kNoon);

    EXPECT_EQ(csv, "time,card,line,pin,period,low_pulse,high_pulse,duty_low,duty_high,"
                   "duty_percent,frequency_hz,low_s,high_s\r\n"
                   "2024-05-01T11:59:50.000Z,0,20,C4,250,10,200,1,3,75,500000,0.00008,0.0016\r\n"
                   "2024-05-01T11:59:58.000Z,0,20,C4,125,10,200,1,3,75,1000000,0.00008,0.0016\r\n"
                   "2024-05-01T11:59:59.000Z,0,20,C4,125,10,200,1,3,75,1000000,0.00008,0.0016\r\n"
                   "2024-05-01T12:00:00.000Z,1,20,C4,0,10,200,1,3,75,,0.00008,0.0016\r\n");
}

TEST(TrendSamples, ExportOfNothingIsTheHeader) {
    EXPECT_EQ(trendCsv(TrendHistory(4), 0, 0, kNoon),
              "time,card,line,pin,period,low_pulse,high_pulse,duty_low,duty_high,"
              "duty_percent,frequency_hz,low_s,high_s\r\n");
}

TEST(TrendSamples, ReadoutAtATime) {
    struct Row {
        const char* name;
        int64_t at;
        // The tick read off, -1 for a gap, none outside the data.
        std::optional<int64_t> tick;
        uint32_t period;
    };
    // A tick is read from up to half a second away: 12500 still gives the tick at 12000 and 19500
    // already gives the one at 20000, while 22501 is beyond reach of the newest tick.
    const Row rows[] = {
        {"on a sample", 11000, 11000, 125},
        {"nearer the later of two joined ticks", 11600, 12000, 250},
        {"nearer the earlier", 11400, 11000, 125},
        {"just after the last tick before a stop", 12500, 12000, 250},
        {"in the gap", 16000, -1, 0},
        {"just before the first tick after the gap", 19500, 20000, 125},
        {"on the new card's tick", 22000, 22000, 0},
        {"before the oldest tick", 9000, std::nullopt, 0},
        {"half a tick before the oldest", 9500, 10000, 125},
        {"after the newest tick", 22501, std::nullopt, 0},
    };
    const TrendHistory history = gappedHistory();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto readout = trendReadoutAt(history, 3, milliseconds(row.at));
        ASSERT_EQ(readout.has_value(), row.tick.has_value());
        // Outside the data there is no readout to look into, so the row ends here.
        if (!row.tick) {
            continue;
        }
        if (*row.tick < 0) {
            // A gap does give a readout, but without counts and at the time asked for instead of a
            // tick's time.
            EXPECT_FALSE(readout->counts);
            EXPECT_EQ(readout->time, milliseconds(row.at));
            continue;
        }
        EXPECT_EQ(readout->time, milliseconds(*row.tick));
        // A tick without signal still has counts, with a period of 0; that sets it apart from a
        // gap.
        ASSERT_TRUE(readout->counts);
        EXPECT_EQ(readout->counts->period, row.period);
    }
    EXPECT_FALSE(trendReadoutAt(TrendHistory(4), 0, milliseconds(0)));
}

} // namespace
