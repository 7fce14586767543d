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
                        !history.isEmpty() && newFirstColumn >= firstColumn &&
                        newFirstColumn - firstColumn < grid.columns &&
                        firstTickNumber >= history.firstNumber() &&
                        nextTickNumber <= history.endNumber();
    if (!goesOn) {
        restart(history, line, quantity, grid, newFirstColumn);
        return Change{true, 0, grid.columns - 1};
    }
    if (nextTickNumber == history.endNumber()) {
        return Change{};
    }
    const auto moved = static_cast<int>(newFirstColumn - firstColumn);
    if (moved > 0) {
        moveOn(history, newFirstColumn);
    }
    // Ticks recorded since the last update may lie before the plot's start.
    const auto firstNew =
        static_cast<std::size_t>(std::max(nextTickNumber, firstTickNumber) - history.firstNumber());
    const auto changedFrom = static_cast<int>(grid.column(history.time(firstNew)) - firstColumn);
    history.visitTicks(
        firstNew, line,
        [this, number = history.firstNumber()](std::size_t tick, std::chrono::milliseconds time,
                                               TickJoin join, const brenlow::LineCounts& sample) {
            add(number + tick, time, join, sample);
        });
    nextTickNumber = history.endNumber();
    return Change{false, changedFrom, grid.columns - 1, moved};
}

void TrendTrace::restart(const TrendHistory& history, int line, TrendQuantity quantity,
                         const TrendGrid& grid, int64_t newFirstColumn) {
    // Everything starts over but the memory of the columns and values.
    std::vector<TrendColumn> reusedColumns = std::move(plotColumns);
    std::vector<ColumnStatistics> reusedStatistics = std::move(columnStatistics);
    std::vector<double> reusedValues = std::move(tickValues);
    *this = TrendTrace();
    plotColumns = std::move(reusedColumns);
    plotColumns.assign(static_cast<std::size_t>(grid.columns), TrendColumn{});
    columnStatistics = std::move(reusedStatistics);
    columnStatistics.assign(static_cast<std::size_t>(grid.columns), ColumnStatistics{});
    tickValues = std::move(reusedValues);
    tickValues.resize(history.capacity());
    built = true;
    plottedLine = line;
    plotted = quantity;
    plotGrid = grid;
    firstColumn = newFirstColumn;
    startTime = grid.columnStart(firstColumn);
    nextColumnStart = grid.columnStart(firstColumn + 1);
    const std::size_t firstTick = history.firstTickFrom(startTime);
    firstTickNumber = history.firstNumber() + firstTick;
    cardFirstNumber = firstTickNumber;
    nextTickNumber = history.endNumber();
    history.visitTicks(
        firstTick, line,
        [this, number = history.firstNumber()](std::size_t tick, std::chrono::milliseconds time,
                                               TickJoin join, const brenlow::LineCounts& sample) {
            add(number + tick, time, join, sample);
        });
}

void TrendTrace::moveOn(const TrendHistory& history, int64_t newFirstColumn) {
    const auto moved = static_cast<std::size_t>(newFirstColumn - firstColumn);
    std::move(plotColumns.begin() + static_cast<std::ptrdiff_t>(moved), plotColumns.end(),
              plotColumns.begin());
    std::fill(plotColumns.end() - static_cast<std::ptrdiff_t>(moved), plotColumns.end(),
              TrendColumn{});
    std::move(columnStatistics.begin() + static_cast<std::ptrdiff_t>(moved), columnStatistics.end(),
              columnStatistics.begin());
    std::fill(columnStatistics.end() - static_cast<std::ptrdiff_t>(moved), columnStatistics.end(),
              ColumnStatistics{});
    firstColumn = newFirstColumn;
    startTime = plotGrid.columnStart(firstColumn);
    if (column >= moved) {
        column -= moved;
    } else {
        column = 0;
        nextColumnStart = plotGrid.columnStart(firstColumn + 1);
    }
    cardColumn = std::max<int64_t>(cardColumn - static_cast<int64_t>(moved), -1);

    const std::size_t firstTick = history.firstTickFrom(startTime);
    firstTickNumber = history.firstNumber() + firstTick;
    cardFirstNumber = std::max(cardFirstNumber, firstTickNumber);
    if (nextTickNumber <= firstTickNumber) {
        // None of the ticks read is left: the next one is the plot's first.
        previousIsReading = false;
        hasPrevious = false;
        currentHas = false;
    }
    // What a fresh read makes of the plot's first tick: nothing before it
    // joins it or steps to it.
    std::size_t firstTickColumn = 0;
    if (firstTickNumber < nextTickNumber) {
        firstTickColumn =
            static_cast<std::size_t>(plotGrid.column(history.time(firstTick)) - firstColumn);
        bool firstHas = false;
        value(history.sample(firstTick, plottedLine), firstHas);
        if (firstHas) {
            plotColumns[firstTickColumn].joined = false;
        }
    }

    haveRange = false;
    for (const TrendColumn& at : plotColumns) {
        if (at.hasValue) {
            lowestValue = haveRange ? std::min(lowestValue, at.low) : at.low;
            highestValue = haveRange ? std::max(highestValue, at.high) : at.high;
            haveRange = true;
        }
    }
    readings = 0;
    hasStep = false;
    for (auto c = static_cast<std::size_t>(std::max<int64_t>(cardColumn, 0));
         c < columnStatistics.size(); ++c) {
        const ColumnStatistics& at = columnStatistics[c];
        if (at.readings > 0) {
            minimum = readings == 0 ? at.minimum : std::min(minimum, at.minimum);
            maximum = readings == 0 ? at.maximum : std::max(maximum, at.maximum);
            readings += at.readings;
        }
        if (at.hasStepInto && c != firstTickColumn) {
            largestStep = hasStep ? std::max(largestStep, at.stepInto) : at.stepInto;
            hasStep = true;
        }
        if (at.hasStepWithin) {
            largestStep = hasStep ? std::max(largestStep, at.stepWithin) : at.stepWithin;
            hasStep = true;
        }
    }
    // In tick order, as a fresh read adds them up; a tick without a reading
    // holds 0, which leaves the sum as it is.
    sum = 0.0;
    const std::size_t ring = tickValues.size();
    for (uint64_t number = cardFirstNumber; number < nextTickNumber;) {
        const std::size_t from = static_cast<std::size_t>(number % ring);
        const std::size_t to =
            std::min(ring, from + static_cast<std::size_t>(nextTickNumber - number));
        for (std::size_t at = from; at < to; ++at) {
            sum += tickValues[at];
        }
        number += to - from;
    }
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

void TrendTrace::add(uint64_t tickNumber, std::chrono::milliseconds time, TickJoin join,
                     const brenlow::LineCounts& sample) {
    // The ticks come in time order: walking the column boundaries along costs
    // a comparison a tick where working out each tick's column costs a
    // division.
    while (time >= nextColumnStart) {
        ++column;
        nextColumnStart = plotGrid.columnStart(firstColumn + static_cast<int64_t>(column) + 1);
    }
    TrendColumn& at = plotColumns[column];
    ColumnStatistics& counted = columnStatistics[column];
    const bool columnsFirstTick = !at.hasValue && !at.dropout;
    bool has = false;
    const double v = value(sample, has);
    tickValues[static_cast<std::size_t>(tickNumber % tickValues.size())] = has ? v : 0.0;
    const bool continues = join == TickJoin::Continues;
    if (join == TickJoin::NewCard) {
        // Statistics cover the newest card alone; a plot marks where another
        // card's history starts, unless nothing came before it.
        hasPrevious = false;
        hasStep = false;
        sum = 0.0;
        readings = 0;
        cardFirstNumber = tickNumber;
        cardColumn = static_cast<int64_t>(column);
        counted = ColumnStatistics{};
        if (tickNumber > 0) {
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
    counted.minimum = counted.readings == 0 ? v : std::min(counted.minimum, v);
    counted.maximum = counted.readings == 0 ? v : std::max(counted.maximum, v);
    if (hasPrevious && continues) {
        const double step = std::abs(v - previous);
        largestStep = hasStep ? std::max(largestStep, step) : step;
        hasStep = true;
        if (columnsFirstTick) {
            counted.hasStepInto = true;
            counted.stepInto = step;
        } else {
            counted.stepWithin = counted.hasStepWithin ? std::max(counted.stepWithin, step) : step;
            counted.hasStepWithin = true;
        }
    }
    sum += v;
    ++readings;
    ++counted.readings;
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
