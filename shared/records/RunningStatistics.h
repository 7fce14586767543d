// Statistics of a measurement run that take the same memory after a million
// samples as after one: per line, a fixed handful of numbers.
#pragma once

#include <cstdint>
#include <optional>

namespace brenlow {

// Count, minimum, maximum, mean and standard deviation of a stream of values
// (Welford's update, stable over long runs), the value with the largest
// deviation from the first, and how many samples had no value at all.
class RunningStatistics {
public:
    void add(std::optional<double> value);

    // Samples with a value, and samples without one ("- -").
    int64_t count() const { return valueCount; }
    int64_t missing() const { return missingCount; }

    // Empty while no value was added.
    std::optional<double> minimum() const;
    std::optional<double> maximum() const;
    std::optional<double> mean() const;
    // Sample standard deviation (n - 1 in the divisor); 0 for one value.
    std::optional<double> standardDeviation() const;
    // The largest deviation from the first value, signed (value - first):
    // a glitch shows here even when the mean hides it.
    std::optional<double> largestDeviation() const;

private:
    int64_t valueCount = 0;
    int64_t missingCount = 0;
    double first = 0;
    double lowest = 0;
    double highest = 0;
    double runningMean = 0;
    // Sum of squared differences from the running mean.
    double squares = 0;
    double deviation = 0;
};

} // namespace brenlow
