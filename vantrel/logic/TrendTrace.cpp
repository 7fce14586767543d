#include "vantrel/logic/TrendTrace.h"

#include <algorithm>
#include <cmath>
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

TrendTrace::Change TrendTrace::update(const TrendHistory& history, int line, TrendQuantity quantity,
                                      const TrendGrid& grid) {
    if (grid.columns <= 0 || grid.span.count() <= 0) {
        throw std::invalid_argument("a trend plot needs columns and a span");
    }
    const int64_t newFirstColumn =
        history.isEmpty() ? 0 : grid.column(history.time(history.size() - 1)) - grid.columns + 1;
    const bool goesOn = built && line == plottedLine && quantity == plotted && grid == plotGrid &&
                        !history.isEmpty() && newFirstColumn == firstColumn &&
                        firstTickNumber >= history.firstNumber() &&
                        nextTickNumber <= history.endNumber();
    if (!goesOn) {
        restart(history, line, quantity, grid, newFirstColumn);
        return Change{true, 0, grid.columns - 1};
    }
    if (nextTickNumber == history.endNumber()) {
        return Change{};
    }
    const auto firstNew = static_cast<std::size_t>(nextTickNumber - history.firstNumber());
    const auto changedFrom = static_cast<int>(grid.column(history.time(firstNew)) - firstColumn);
    history.visitTicks(
        firstNew, line,
        [this](std::size_t, std::chrono::milliseconds time, TickJoin join,
               const brenlow::LineCounts& sample) { add(false, time, join, sample); });
    nextTickNumber = history.endNumber();
    return Change{false, changedFrom, grid.columns - 1};
}

void TrendTrace::restart(const TrendHistory& history, int line, TrendQuantity quantity,
                         const TrendGrid& grid, int64_t newFirstColumn) {
    // Everything starts over but the columns' memory.
    std::vector<TrendColumn> reused = std::move(plotColumns);
    *this = TrendTrace();
    plotColumns = std::move(reused);
    plotColumns.assign(static_cast<std::size_t>(grid.columns), TrendColumn{});
    built = true;
    plottedLine = line;
    plotted = quantity;
    plotGrid = grid;
    firstColumn = newFirstColumn;
    startTime = grid.columnStart(firstColumn);
    nextColumnStart = grid.columnStart(firstColumn + 1);
    const std::size_t firstTick = history.firstTickFrom(startTime);
    firstTickNumber = history.firstNumber() + firstTick;
    nextTickNumber = history.endNumber();
    history.visitTicks(firstTick, line,
                       [this, firstTick](std::size_t tick, std::chrono::milliseconds time,
                                         TickJoin join, const brenlow::LineCounts& sample) {
                           add(tick == firstTick, time, join, sample);
                       });
}

double TrendTrace::value(const brenlow::LineCounts& sample, bool& has) {
    // The counts the value is made of, as one word.
    const uint32_t counts = plotted == TrendQuantity::Frequency
                                ? sample.period
                                : (uint32_t{sample.dutyLow} << 16) | sample.dutyHigh;
    if (counts != lastCounts || !haveLastCounts) {
        haveLastCounts = true;
        lastCounts = counts;
        const std::optional<double> made = sampleValue(sample, plotted);
        lastHas = made.has_value();
        lastValue = made.value_or(0.0);
    }
    has = lastHas;
    return lastValue;
}

void TrendTrace::add(bool isFirst, std::chrono::milliseconds time, TickJoin join,
                     const brenlow::LineCounts& sample) {
    // The ticks come in time order: walking the column boundaries along costs
    // a comparison a tick where working out each tick's column costs a
    // division.
    while (time >= nextColumnStart) {
        ++column;
        nextColumnStart = plotGrid.columnStart(firstColumn + static_cast<int64_t>(column) + 1);
    }
    TrendColumn& at = plotColumns[column];
    bool has = false;
    const double v = value(sample, has);
    const bool continues = join == TickJoin::Continues;
    if (join == TickJoin::NewCard) {
        // Statistics cover the newest card alone; a plot marks where another
        // card's history starts, unless nothing came before it.
        hasPrevious = false;
        hasStep = false;
        sum = 0.0;
        readings = 0;
        if (!isFirst || firstTickNumber > 0) {
            at.newCard = true;
        }
    }
    currentHas = has;
    currentValue = v;
    if (!has) {
        at.dropout = true;
        previousIsReading = false;
        hasPrevious = false;
        return;
    }

    minimum = readings == 0 ? v : std::min(minimum, v);
    maximum = readings == 0 ? v : std::max(maximum, v);
    if (hasPrevious && continues) {
        largestStep = std::max(largestStep, std::abs(v - previous));
        hasStep = true;
    }
    sum += v;
    ++readings;
    previous = v;
    hasPrevious = true;

    if (!at.hasValue) {
        at.hasValue = true;
        at.joined = previousIsReading && continues;
        at.first = v;
        at.low = v;
        at.high = v;
    } else {
        at.low = std::min(at.low, v);
        at.high = std::max(at.high, v);
    }
    at.last = v;
    previousIsReading = true;
    lowestValue = haveRange ? std::min(lowestValue, v) : v;
    highestValue = haveRange ? std::max(highestValue, v) : v;
    haveRange = true;
}

std::optional<double> TrendTrace::lowest() const {
    return haveRange ? std::optional<double>(lowestValue) : std::nullopt;
}

std::optional<double> TrendTrace::highest() const {
    return haveRange ? std::optional<double>(highestValue) : std::nullopt;
}

SpanStatistics TrendTrace::statistics() const {
    SpanStatistics stats;
    if (currentHas) {
        stats.current = currentValue;
    }
    if (readings > 0) {
        stats.minimum = minimum;
        stats.maximum = maximum;
        stats.mean = sum / static_cast<double>(readings);
    }
    if (hasStep) {
        stats.largestStep = largestStep;
    }
    return stats;
}

} // namespace vantrel
