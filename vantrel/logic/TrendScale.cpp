#include "vantrel/logic/TrendScale.h"

#include "core/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

AxisScale axisScale(double lowest, double highest, int maxSteps, std::string_view decimalSep) {
    if (highest < lowest) {
        std::swap(lowest, highest);
    }
    if (highest == lowest) {
        const double margin = lowest == 0.0 ? 1.0 : std::abs(lowest) / 100.0;
        lowest -= margin;
        highest += margin;
    }
    const int steps = std::max(maxSteps, 1);
    // Starting from the power of ten below the rough step, the first round
    // step whose rounded-out bounds need no more than `steps` steps.
    const double power = std::pow(10.0, std::floor(std::log10((highest - lowest) / steps)));
    double step = power;
    double first = 0.0;
    double last = 0.0;
    for (int k = 0;; ++k) {
        constexpr double kRoundSteps[] = {1.0, 2.0, 5.0};
        step = power * kRoundSteps[k % 3] * std::pow(10.0, k / 3);
        first = std::floor(lowest / step);
        last = std::ceil(highest / step);
        if (last - first <= steps) {
            break;
        }
    }
    // A step of 0.2 needs one decimal, 0.05 two, 5 none.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));

    AxisScale scale;
    scale.low = first * step;
    scale.high = last * step;
    for (double k = first; k <= last; k += 1.0) {
        const double value = k * step;
        scale.ticks.push_back({value, brenlow::fixedFloatText(value, decimals, decimalSep)});
    }
    return scale;
}

} // namespace vantrel
