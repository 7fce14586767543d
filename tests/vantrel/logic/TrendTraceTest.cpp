#include "vantrel/logic/TrendTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using brenlow::LineCounts;
using std::chrono::milliseconds;
using vantrel::TrendColumn;
using vantrel::TrendGrid;
using vantrel::TrendHistory;
using vantrel::TrendQuantity;

constexpr int kLine = 20;

vantrel::TrendTrace traceOf(const TrendHistory& history, int line, TrendQuantity quantity,
                            const TrendGrid& grid) {
    vantrel::TrendTrace trace;
    trace.update(history, line, quantity, grid);
    return trace;
}

int firstWithValue(const vantrel::TrendTrace& trace) {
    const auto& columns = trace.columns();
    return static_cast<int>(std::find_if(columns.begin(), columns.end(),
                                         [](const TrendColumn& c) { return c.hasValue; }) -
                            columns.begin());
}

void expectSameTrace(const vantrel::TrendTrace& kept, const vantrel::TrendTrace& fresh) {
    EXPECT_EQ(kept.start(), fresh.start());
    EXPECT_EQ(kept.columns(), fresh.columns());
    EXPECT_EQ(kept.lowest(), fresh.lowest());
    EXPECT_EQ(kept.highest(), fresh.highest());
    EXPECT_EQ(kept.statistics(), fresh.statistics());
}

// Records line 20 reading `period` at `seconds` on `card`.
void recordPeriod(TrendHistory& history, int64_t seconds, uint32_t period, int32_t card = 0) {
    vantrel::TickSamples lines{};
    lines[kLine] = LineCounts{period, 0, 0, 1, 1};
    history.record(std::chrono::seconds(seconds), card, lines);
}

TEST(TrendGridTest, ColumnsOfATime) {
    const TrendGrid tenthOfASecond{milliseconds(60'000), 600, milliseconds(0)};
    const TrendGrid shifted{milliseconds(60'000), 600, milliseconds(50)};
    // An hour over 570 columns: 6315.79 ms a column.
    const TrendGrid hour{milliseconds(3'600'000), 570, milliseconds(0)};
    struct Row {
        const char* name;
        TrendGrid grid;
        int64_t time;
        int64_t column;
    };
    for (const Row& row :
         {Row{"Zero", tenthOfASecond, 0, 0}, Row{"LastOfColumn", tenthOfASecond, 99, 0},
          Row{"FirstOfNext", tenthOfASecond, 100, 1}, Row{"BeforeZero", tenthOfASecond, -1, -1},
          Row{"BeforeOffset", shifted, 49, -1}, Row{"AtOffset", shifted, 50, 0},
          Row{"UnevenWidthLast", hour, 6315, 0}, Row{"UnevenWidthNext", hour, 6316, 1},
          Row{"DayLater", hour, 86'400'000, 13'680}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.grid.column(milliseconds(row.time)), row.column);
    }
}

TEST(TrendGridTest, ColumnStartIsTheFirstMillisecondOfTheColumn) {
    for (const TrendGrid& grid : {TrendGrid{milliseconds(3'600'000), 570, milliseconds(0)},
                                  TrendGrid{milliseconds(600'000), 613, milliseconds(977)},
                                  TrendGrid{milliseconds(60'000), 7, milliseconds(-5)}}) {
        SCOPED_TRACE(grid.columns);
        for (int64_t number = -20; number < 2000; ++number) {
            const milliseconds start = grid.columnStart(number);
            ASSERT_EQ(grid.column(start), number);
            ASSERT_EQ(grid.column(start - milliseconds(1)), number - 1);
        }
    }
}

TEST(TrendTraceTest, GridWithoutColumnsOrSpanIsRefused) {
    const TrendHistory history(4);
    EXPECT_THROW(traceOf(history, 0, TrendQuantity::Frequency,
                         TrendGrid{milliseconds(60'000), 0, milliseconds(0)}),
                 std::invalid_argument);
    EXPECT_THROW(traceOf(history, 0, TrendQuantity::Frequency,
                         TrendGrid{milliseconds(0), 10, milliseconds(0)}),
                 std::invalid_argument);
}

TEST(TrendTraceTest, EmptyHistoryHasEmptyColumns) {
    const TrendHistory history(4);
    const auto trace = traceOf(history, 0, TrendQuantity::Frequency,
                               TrendGrid{milliseconds(10'000), 10, milliseconds(0)});
    EXPECT_EQ(trace.columns(), std::vector<TrendColumn>(10));
    EXPECT_FALSE(trace.lowest().has_value());
    EXPECT_FALSE(trace.highest().has_value());
}

// One column a second: each tick in a column of its own, so the flags of each
// tick can be told.
TEST(TrendTraceTest, GapsAndCardsBreakTheLine) {
    TrendHistory history(32);
    recordPeriod(history, 1, 1250);    // not in the plot: the span is 10 s
    recordPeriod(history, 11, 1250);   // column 0: its predecessor is outside
    recordPeriod(history, 12, 1000);   // column 1: joined
    recordPeriod(history, 13, 0);      // column 2: "- -"
    recordPeriod(history, 14, 1250);   // column 3: after a dropout, not joined
    history.pause();                   // columns 4, 5: paused, no tick
    recordPeriod(history, 17, 500);    // column 6: after a pause, not joined
    recordPeriod(history, 18, 500, 1); // column 7: another card
    recordPeriod(history, 19, 500, 1); // column 8
    recordPeriod(history, 20, 125, 1); // column 9: the newest, in the last column

    const auto trace = traceOf(history, kLine, TrendQuantity::Frequency,
                               TrendGrid{milliseconds(10'000), 10, milliseconds(500)});

    EXPECT_EQ(trace.start(), milliseconds(10'500));
    const auto at = [](double hz) {
        return TrendColumn{true, false, false, false, hz, hz, hz, hz};
    };
    const auto joined = [&at](double hz) {
        TrendColumn column = at(hz);
        column.joined = true;
        return column;
    };
    TrendColumn dropout;
    dropout.dropout = true;
    TrendColumn newCard = at(250e3);
    newCard.newCard = true;
    const std::vector<TrendColumn> expected{at(100e3),     joined(125e3), dropout,   at(100e3),
                                            TrendColumn{}, TrendColumn{}, at(250e3), newCard,
                                            joined(250e3), joined(1e6)};
    ASSERT_EQ(trace.columns().size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(trace.columns()[c], expected[c]);
    }
    EXPECT_EQ(trace.lowest(), 100e3);
    EXPECT_EQ(trace.highest(), 1e6);
    // The statistics are the newest card's alone.
    EXPECT_EQ(trace.statistics(), (vantrel::SpanStatistics{1e6, 250e3, 1e6, 500e3, 750e3}));
}

// Four ticks a column, as on the hour's span.
TEST(TrendTraceTest, ColumnHoldsFirstLastLowAndHighOfItsReadings) {
    TrendHistory history(32);
    for (const auto& [seconds, period] :
         {std::pair{0, 1250u}, {1, 500u}, {2, 1000u}, {3, 0u}, {4, 125u}, {5, 1250u}}) {
        recordPeriod(history, seconds, period);
    }
    const auto trace = traceOf(history, kLine, TrendQuantity::Frequency,
                               TrendGrid{milliseconds(8000), 2, milliseconds(0)});

    ASSERT_EQ(trace.columns().size(), 2u);
    EXPECT_EQ(trace.columns()[0],
              (TrendColumn{true, false, true, false, 100e3, 125e3, 100e3, 250e3}));
    // Its first reading follows a "- -": not joined.
    EXPECT_EQ(trace.columns()[1], (TrendColumn{true, false, false, false, 1e6, 100e3, 100e3, 1e6}));
}

TEST(TrendTraceTest, DutyCycleTrace) {
    TrendHistory history(4);
    vantrel::TickSamples lines{};
    lines[kLine] = LineCounts{0, 0, 0, 3, 1};
    history.record(milliseconds(0), 0, lines);
    const auto trace = traceOf(history, kLine, TrendQuantity::DutyCycle,
                               TrendGrid{milliseconds(1000), 1, milliseconds(0)});
    EXPECT_EQ(trace.columns()[0], (TrendColumn{true, false, false, false, 25.0, 25.0, 25.0, 25.0}));
}

// A step between two readings of an earlier card is another signal's.
TEST(TrendTraceTest, StatisticsLeaveOutTheEarlierCardsSteps) {
    TrendHistory history(8);
    recordPeriod(history, 1, 1250, 0);
    recordPeriod(history, 2, 125, 0);
    recordPeriod(history, 3, 1250, 1);
    recordPeriod(history, 4, 1000, 1);
    const auto trace = traceOf(history, kLine, TrendQuantity::Frequency,
                               TrendGrid{milliseconds(10'000), 10, milliseconds(0)});
    EXPECT_EQ(trace.statistics(), (vantrel::SpanStatistics{125e3, 100e3, 125e3, 112.5e3, 25e3}));
}

// One column a second: the tick at 4 s moves the plot on by one column, and
// the reading at 0 s, with the step from it, leaves the plot.
TEST(TrendTraceTest, MovingOnLeavesOutTheTicksThatLeft) {
    TrendHistory history(8);
    const TrendGrid grid{milliseconds(4000), 4, milliseconds(0)};
    vantrel::TrendTrace trace;
    for (const auto& [seconds, period] : {std::pair{0, 125u}, {1, 1250u}, {2, 1000u}, {3, 1250u}}) {
        recordPeriod(history, seconds, period);
        trace.update(history, kLine, TrendQuantity::Frequency, grid);
    }
    EXPECT_EQ(trace.statistics(), (vantrel::SpanStatistics{100e3, 100e3, 1e6, 331.25e3, 900e3}));

    recordPeriod(history, 4, 1000);
    EXPECT_EQ(trace.update(history, kLine, TrendQuantity::Frequency, grid),
              (vantrel::TrendTrace::Change{false, 3, 3, 1}));
    EXPECT_EQ(trace.start(), milliseconds(1000));
    EXPECT_EQ(trace.statistics(), (vantrel::SpanStatistics{125e3, 100e3, 125e3, 112.5e3, 25e3}));
    EXPECT_EQ(trace.lowest(), 100e3);
    EXPECT_EQ(trace.highest(), 125e3);
    // The first reading joins nothing now, as when read afresh.
    EXPECT_FALSE(trace.columns()[0].joined);
    EXPECT_TRUE(trace.columns()[1].joined);
    expectSameTrace(trace, traceOf(history, kLine, TrendQuantity::Frequency, grid));
}

// Two plots whose boundaries lie half a column apart move on different ticks,
// so open trend windows do not all repaint on the same tick.
TEST(TrendTraceTest, OffsetGridsMoveOnDifferentTicks) {
    TrendHistory history(64);
    const TrendGrid even{milliseconds(10'000), 5, milliseconds(0)};
    const TrendGrid odd{milliseconds(10'000), 5, milliseconds(1000)};
    std::vector<int> evenMoves;
    std::vector<int> oddMoves;
    milliseconds evenStart{-1};
    milliseconds oddStart{-1};
    for (int seconds = 0; seconds < 8; ++seconds) {
        recordPeriod(history, seconds, 1250);
        const milliseconds evenNow =
            traceOf(history, kLine, TrendQuantity::Frequency, even).start();
        const milliseconds oddNow = traceOf(history, kLine, TrendQuantity::Frequency, odd).start();
        if (evenNow != evenStart) {
            evenMoves.push_back(seconds);
        }
        if (oddNow != oddStart) {
            oddMoves.push_back(seconds);
        }
        evenStart = evenNow;
        oddStart = oddNow;
    }
    EXPECT_EQ(evenMoves, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(oddMoves, (std::vector<int>{0, 1, 3, 5, 7}));
}

} // namespace

// --- Going on from the last update -------------------------------------------

// A day at the bench in a few hundred ticks: a line that wanders, drops out,
// pauses, skips a tick now and then, and moves to another card and back.
class TickScript {
public:
    explicit TickScript(unsigned seed)
        : random(seed) {}

    void next(TrendHistory& history) {
        const uint32_t roll = draw() % 100;
        if (roll < 3) {
            history.pause();
            time += milliseconds(1000 * (1 + draw() % 20));
        } else if (roll < 5) {
            card = 1 - card;
        } else if (roll < 8) {
            // A late tick: the timer is not exact.
            time += milliseconds(draw() % 900);
        }
        time += milliseconds(1000);
        vantrel::TickSamples lines{};
        const bool dropout = draw() % 25 == 0;
        const auto period = static_cast<uint32_t>(1200 + draw() % 100);
        const auto high = static_cast<uint16_t>(draw() % 3 == 0 ? 600 + draw() % 50 : 625);
        lines[kLine] = dropout ? LineCounts{} : LineCounts{period, 1, 1, 625, high};
        history.record(time, card, lines);
    }

private:
    uint32_t draw() { return static_cast<uint32_t>(random()); }

    std::minstd_rand random;
    milliseconds time{0};
    int32_t card = 0;
};

TEST(TrendTraceTest, GoingOnGivesTheSameTraceAsReadingAfresh) {
    struct Row {
        const char* name;
        std::size_t ring;
        TrendGrid grid;
        // Whether most ticks should go on: not where the plot moves on nearly
        // every tick, nor where every tick pushes one of the plot's out.
        bool mostlyGoesOn;
    };
    for (const Row& row :
         {Row{"ManyColumnsATick", 400, TrendGrid{milliseconds(60'000), 97, milliseconds(0)}, true},
          Row{"ColumnATick", 400, TrendGrid{milliseconds(100'000), 100, milliseconds(333)}, true},
          Row{"TicksAColumn", 400, TrendGrid{milliseconds(300'000), 41, milliseconds(2000)}, true},
          Row{"RingShorterThanTheSpan", 40, TrendGrid{milliseconds(120'000), 30, milliseconds(7)},
              false}}) {
        SCOPED_TRACE(row.name);
        for (const TrendQuantity quantity : {TrendQuantity::Frequency, TrendQuantity::DutyCycle}) {
            TrendHistory history(row.ring);
            TickScript script(7);
            vantrel::TrendTrace kept;
            int wentOn = 0;
            int moved = 0;
            for (int tick = 0; tick < 600; ++tick) {
                script.next(history);
                const std::vector<TrendColumn> before = kept.columns();
                const vantrel::TrendTrace::Change change =
                    kept.update(history, kLine, quantity, row.grid);
                const vantrel::TrendTrace fresh = traceOf(history, kLine, quantity, row.grid);
                SCOPED_TRACE(tick);
                expectSameTrace(kept, fresh);
                if (!change.all) {
                    ++wentOn;
                    moved += change.moved > 0 ? 1 : 0;
                    // Columns outside the change are as they were, moved
                    // along; the plot's first reading is joined to nothing.
                    for (int c = 0; c < row.grid.columns; ++c) {
                        if (c >= change.first && c <= change.last) {
                            continue;
                        }
                        const auto from = static_cast<std::size_t>(c + change.moved);
                        TrendColumn was = from < before.size() ? before[from] : TrendColumn{};
                        if (c == firstWithValue(kept)) {
                            was.joined = false;
                        }
                        ASSERT_EQ(kept.columns()[static_cast<std::size_t>(c)], was);
                    }
                }
                if (HasFailure()) {
                    return;
                }
            }
            if (row.mostlyGoesOn) {
                EXPECT_GT(wentOn, 300);
                EXPECT_GT(moved, 50);
            }
        }
    }
}

TEST(TrendTraceTest, NothingNewChangesNothing) {
    TrendHistory history(8);
    recordPeriod(history, 1, 1250);
    const TrendGrid grid{milliseconds(10'000), 5, milliseconds(0)};
    vantrel::TrendTrace trace;
    EXPECT_EQ(trace.update(history, kLine, TrendQuantity::Frequency, grid),
              (vantrel::TrendTrace::Change{true, 0, 4}));
    EXPECT_EQ(trace.update(history, kLine, TrendQuantity::Frequency, grid),
              (vantrel::TrendTrace::Change{false, 0, -1}));
    // Another line, quantity or grid is another plot.
    EXPECT_TRUE(trace.update(history, 3, TrendQuantity::Frequency, grid).all);
    EXPECT_TRUE(trace.update(history, 3, TrendQuantity::DutyCycle, grid).all);
    const TrendGrid otherGrid{milliseconds(10'000), 5, milliseconds(500)};
    EXPECT_TRUE(trace.update(history, 3, TrendQuantity::DutyCycle, otherGrid).all);
    // A new tick in the newest column: that column alone.
    history.record(milliseconds(2000), 0, vantrel::TickSamples{});
    EXPECT_EQ(trace.update(history, 3, TrendQuantity::DutyCycle, otherGrid),
              (vantrel::TrendTrace::Change{false, 4, 4}));
}
