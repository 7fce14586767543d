// The value axes of a trend plot: the axis bounds and labelled ticks on round
// steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct AxisTick {
    double value = 0.0;
    std::string label;

    bool operator==(const AxisTick&) const = default;
};

struct AxisScale {
    double low = 0.0;
    double high = 0.0;
    // From low to high, every step; their labels have as many decimals as
    // the step needs and the given separator.
    std::vector<AxisTick> ticks;

    bool operator==(const AxisScale&) const = default;
};

// An axis holding every value from lowest to highest, its bounds on
// multiples of a step of 1, 2 or 5 times a power of ten, with at most
// maxSteps steps (at least 1). A flat series (lowest == highest) gets an axis
// of 1 % either side of its value (1 either side of 0), so its line lies in
// the middle rather than on an edge.
AxisScale axisScale(double lowest, double highest, int maxSteps, std::string_view decimalSep);

} // namespace vantrel
