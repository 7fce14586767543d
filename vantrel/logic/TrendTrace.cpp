#include "TrendTrace.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

namespace {

// Division rounding toward minus infinity, for a positive divisor.
int64_t floorDivide(int64_t numerator, int64_t divisor) {
    const int64_t quotient = numerator / divisor;
    return numerator % divisor < 0 ? quotient - 1 : quotient;
}

} // namespace

int64_t TrendGrid::column(std::chrono::milliseconds time) const {
    return floorDivide((time - offset).count() * columns, span.count());
}

std::chrono::milliseconds TrendGrid::columnStart(int64_t number) const {
    // The least time t with column(t) == number: ceil(number * span / columns).
    return offset + std::chrono::milliseconds(-floorDivide(-number * span.count(), columns));
}

TrendTrace trendTrace(const TrendHistory& history, int line, TrendQuantity quantity,
                      const TrendGrid& grid) {
    if (grid.columns <= 0 || grid.span.count() <= 0) {
        throw std::invalid_argument("a trend plot needs columns and a span");
    }
    TrendTrace trace;
    trace.columns.resize(static_cast<std::size_t>(grid.columns));
    if (history.isEmpty()) {
        return trace;
    }
    const std::size_t end = history.size();
    const int64_t firstColumn = grid.column(history.time(end - 1)) - grid.columns + 1;
    trace.start = grid.columnStart(firstColumn);
    trace.firstTick = history.firstTickFrom(trace.start);

    bool previousIsReading = false;
    for (std::size_t tick = trace.firstTick; tick < end; ++tick) {
        TrendColumn& column =
            trace.columns[static_cast<std::size_t>(grid.column(history.time(tick)) - firstColumn)];
        const TickJoin join = history.join(tick);
        if (join == TickJoin::NewCard && tick > 0) {
            column.newCard = true;
        }
        const std::optional<double> value = sampleValue(history.sample(tick, line), quantity);
        if (!value) {
            column.dropout = true;
            previousIsReading = false;
            continue;
        }
        const double v = *value;
        if (!column.hasValue) {
            column.hasValue = true;
            column.joined = previousIsReading && join == TickJoin::Continues;
            column.first = v;
            column.low = v;
            column.high = v;
        } else {
            column.low = std::min(column.low, v);
            column.high = std::max(column.high, v);
        }
        column.last = v;
        previousIsReading = true;
        trace.lowest = std::min(trace.lowest.value_or(v), v);
        trace.highest = std::max(trace.highest.value_or(v), v);
    }
    return trace;
}

} // namespace vantrel
