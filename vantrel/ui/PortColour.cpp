#include "vantrel/ui/PortColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantrel {

QColor portBColour(const QPalette& palette) {
    const QColor button = palette.color(QPalette::Button);
    const QColor mid = palette.color(QPalette::Mid);
    const QColor text = palette.color(QPalette::WindowText);
    if (std::abs(mid.lightness() - button.lightness()) >= kMinimumLightnessStep) {
        return mid;
    }
    const int span = std::abs(text.lightness() - button.lightness());
    // Text as light as the button cannot be read on it anyway; step halfway.
    const double weight =
        span == 0 ? 0.5 : std::min(0.5, static_cast<double>(kMinimumLightnessStep) / span);
    const auto mix = [weight](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * weight));
    };
    return QColor(mix(button.red(), text.red()), mix(button.green(), text.green()),
                  mix(button.blue(), text.blue()));
}

} // namespace vantrel
