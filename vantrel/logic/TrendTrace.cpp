#include "TrendTrace.h"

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

// A sample's value in the pass over the ticks: plain fields rather than an
// optional, which the compiler keeps in registers.
struct Reading {
    bool has = false;
    double value = 0.0;
};

// The value of successive samples of one line: a steady line repeats its
// counts, and then the value is not made again.
class ValueReader {
public:
    explicit ValueReader(TrendQuantity read)
        : quantity(read) {}

    Reading operator()(const LineSample& sample) {
        // The counts the value is made of, as one word.
        const uint32_t key = quantity == TrendQuantity::Frequency
                                 ? sample.period
                                 : (uint32_t{sample.dutyLow} << 16) | sample.dutyHigh;
        if (key != lastKey || !haveLast) {
            lastKey = key;
            haveLast = true;
            const std::optional<double> value = sampleValue(sample, quantity);
            lastReading = Reading{value.has_value(), value.value_or(0.0)};
        }
        return lastReading;
    }

private:
    TrendQuantity quantity;
    bool haveLast = false;
    uint32_t lastKey = 0;
    Reading lastReading;
};

// Sums up the readings of a span, tick by tick.
class StatisticsSum {
public:
    // A tick of the span, and whether it follows the tick before it without
    // a gap.
    void add(Reading reading, bool continues) {
        current = reading;
        if (!reading.has) {
            hasPrevious = false;
            return;
        }
        const double v = reading.value;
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
    }

    SpanStatistics statistics() const {
        SpanStatistics stats;
        if (current.has) {
            stats.current = current.value;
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

private:
    Reading current;
    bool hasPrevious = false;
    double previous = 0.0;
    bool hasStep = false;
    double largestStep = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;
    std::size_t readings = 0;
};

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
    const int64_t firstColumn = grid.column(history.time(history.size() - 1)) - grid.columns + 1;
    trace.start = grid.columnStart(firstColumn);
    trace.firstTick = history.firstTickFrom(trace.start);
    const std::size_t cardStart = history.cardStart();

    // The ticks are in time order: walking the column boundaries along costs a
    // comparison a tick where working out each tick's column costs a division.
    std::size_t at = 0;
    std::chrono::milliseconds nextColumnStart = grid.columnStart(firstColumn + 1);
    ValueReader read(quantity);
    StatisticsSum sum;
    bool previousIsReading = false;
    bool haveRange = false;
    double lowest = 0.0;
    double highest = 0.0;
    history.visitTicks(trace.firstTick, line,
                       [&](std::size_t tick, std::chrono::milliseconds time, TickJoin join,
                           const LineSample& sample) {
                           while (time >= nextColumnStart) {
                               ++at;
                               nextColumnStart =
                                   grid.columnStart(firstColumn + static_cast<int64_t>(at) + 1);
                           }
                           TrendColumn& column = trace.columns[at];
                           const Reading reading = read(sample);
                           const bool continues = join == TickJoin::Continues;
                           if (tick >= cardStart) {
                               sum.add(reading, continues);
                           }
                           if (join == TickJoin::NewCard && tick > 0) {
                               column.newCard = true;
                           }
                           if (!reading.has) {
                               column.dropout = true;
                               previousIsReading = false;
                               return;
                           }
                           const double v = reading.value;
                           if (!column.hasValue) {
                               column.hasValue = true;
                               column.joined = previousIsReading && continues;
                               column.first = v;
                               column.low = v;
                               column.high = v;
                           } else {
                               column.low = std::min(column.low, v);
                               column.high = std::max(column.high, v);
                           }
                           column.last = v;
                           previousIsReading = true;
                           lowest = haveRange ? std::min(lowest, v) : v;
                           highest = haveRange ? std::max(highest, v) : v;
                           haveRange = true;
                       });
    if (haveRange) {
        trace.lowest = lowest;
        trace.highest = highest;
    }
    trace.statistics = sum.statistics();
    return trace;
}

} // namespace vantrel
