// One line's trend reduced to the columns of a plot: what each pixel column
// holds, where the line breaks, where another card's history starts, and the
// statistics of the span the plot shows, all from one pass over the history.
// A trace goes on from where it left off, and moves its columns along when
// its plot moves in time, so a tick reads its new samples rather than the
// span's every sample.
#pragma once

#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendStatistics.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The time axis of a plot: `columns` columns of span / columns each, their
// boundaries at offset + k * span / columns on the history's clock. The
// boundaries stay put as time goes on, so a plot moves by whole columns; two
// plots with different offsets move on different ticks.
struct TrendGrid {
    std::chrono::milliseconds span{0};
    int columns = 0;
    std::chrono::milliseconds offset{0};

    // The number of the column holding `time`, counted from the clock's zero.
    int64_t column(std::chrono::milliseconds time) const;
    // The first millisecond of column `number`.
    std::chrono::milliseconds columnStart(int64_t number) const;

    bool operator==(const TrendGrid&) const = default;
};

struct TrendColumn {
    // Whether a reading lies in the column; the rest of the values are then
    // those of its readings, in tick order.
    bool hasValue = false;
    // The first reading continues the reading just before it, in an earlier
    // column: the plot draws a line between the two.
    bool joined = false;
    // A "- -" reading lies in the column.
    bool dropout = false;
    // The history of another card starts in the column.
    bool newCard = false;
    double first = 0.0;
    double last = 0.0;
    double low = 0.0;
    double high = 0.0;

    bool operator==(const TrendColumn&) const = default;
};

class TrendTrace {
public:
    // The columns an update changed: all of them, or those from first to
    // last (none when last < first) after the columns moved `moved` columns
    // to the left (the plot's start moved on by as many columns).
    struct Change {
        bool all = false;
        int first = 0;
        int last = -1;
        int moved = 0;

        bool operator==(const Change&) const = default;
    };

    // Brings the trace of `line` to the history's newest tick, which lies in
    // the last column of `grid`. Reads only the ticks recorded since the last
    // update when the line, quantity and grid are the same, the plot moved
    // by fewer columns than it has and none of its ticks has left the ring;
    // otherwise reads the plot's ticks afresh. The result is the same either
    // way. Throws std::invalid_argument for a grid without columns or span.
    Change update(const TrendHistory& history, int line, TrendQuantity quantity,
                  const TrendGrid& grid);

    // grid.columns columns, oldest first.
    const std::vector<TrendColumn>& columns() const { return plotColumns; }
    // The first millisecond of the first column: the plot's left edge.
    std::chrono::milliseconds start() const { return startTime; }
    // Over every reading in the plot, of whichever card: the values the axis
    // must hold.
    std::optional<double> lowest() const;
    std::optional<double> highest() const;
    // Over the ticks in the plot, the newest card's only: an earlier card's
    // readings are another signal.
    SpanStatistics statistics() const;

private:
    // The statistics of one column's readings of the newest card.
    struct ColumnStatistics {
        std::size_t readings = 0;
        double minimum = 0.0;
        double maximum = 0.0;
        // The step into the column's first tick, which does not count when
        // that tick is the first in the plot, and the largest into the others.
        bool hasStepInto = false;
        double stepInto = 0.0;
        bool hasStepWithin = false;
        double stepWithin = 0.0;
    };

    void restart(const TrendHistory& history, int line, TrendQuantity quantity,
                 const TrendGrid& grid, int64_t newFirstColumn);
    // Moves the plot on to start at column newFirstColumn: drops the columns
    // that left it and works out the statistics without their ticks.
    void moveOn(const TrendHistory& history, int64_t newFirstColumn);
    void add(uint64_t tickNumber, std::chrono::milliseconds time, TickJoin join,
             const brenlow::LineCounts& sample);
    double value(const brenlow::LineCounts& sample, bool& has);

    // What the trace was made for.
    bool built = false;
    int plottedLine = 0;
    TrendQuantity plotted = TrendQuantity::Frequency;
    TrendGrid plotGrid;
    int64_t firstColumn = 0;
    // Running numbers (TrendHistory::firstNumber) of the first tick in the
    // plot and of the tick after the last one read.
    uint64_t firstTickNumber = 0;
    uint64_t nextTickNumber = 0;

    std::vector<TrendColumn> plotColumns;
    std::vector<ColumnStatistics> columnStatistics;
    // Every tick's value, 0 for none, by running number modulo the ring's
    // size: the mean is summed again in tick order when the plot moves, so
    // that it stays the very sum a fresh read makes.
    std::vector<double> tickValues;
    std::chrono::milliseconds startTime{0};
    std::size_t column = 0;
    std::chrono::milliseconds nextColumnStart{0};

    // A steady line repeats its counts; their value is then not made again.
    bool haveLastCounts = false;
    uint32_t lastCounts = 0;
    bool lastHas = false;
    double lastValue = 0.0;

    bool previousIsReading = false;
    bool haveRange = false;
    double lowestValue = 0.0;
    double highestValue = 0.0;

    // The sums behind the statistics, from the newest card's first tick,
    // whose column is cardColumn (-1 when it lies before the plot).
    uint64_t cardFirstNumber = 0;
    int64_t cardColumn = -1;
    bool currentHas = false;
    double currentValue = 0.0;
    bool hasPrevious = false;
    double previous = 0.0;
    bool hasStep = false;
    double largestStep = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;
    std::size_t readings = 0;
};

} // namespace vantrel
