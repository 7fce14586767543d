// One line's trend reduced to the columns of a plot: what each pixel column
// holds, where the line breaks, where another card's history starts, and the
// statistics of the span the plot shows. Built fresh from the history on
// every tick in one pass, so what a plot shows and what its statistics say
// are always the history's, and comparing two traces tells which columns to
// repaint.
#pragma once

#include "TrendHistory.h"
#include "TrendStatistics.h"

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

struct TrendTrace {
    // grid.columns columns, oldest first; the newest tick lies in the last.
    std::vector<TrendColumn> columns;
    // The first millisecond of the first column: the plot's left edge.
    std::chrono::milliseconds start{0};
    // The first tick in the plot.
    std::size_t firstTick = 0;
    // Over every reading in the plot, of whichever card: the values the axis
    // must hold.
    std::optional<double> lowest;
    std::optional<double> highest;
    // Over the ticks in the plot, the newest card's only: an earlier card's
    // readings are another signal.
    SpanStatistics statistics;
};

// The trace of one line in a plot whose last column holds the newest tick.
// Throws std::invalid_argument for a grid without columns or span.
TrendTrace trendTrace(const TrendHistory& history, int line, TrendQuantity quantity,
                      const TrendGrid& grid);

} // namespace vantrel
