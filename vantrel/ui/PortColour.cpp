#include "vantrel/ui/PortColour.h"

#include "vantrel/logic/Contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantrel {

namespace {

Rgb toRgb(const QColor& colour) {
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

// `colour` as it keeps the palette's window text readable on it.
QColor readableUnderText(const QColor& colour, const QPalette& palette) {
    const Rgb moved = withContrast(toRgb(colour), toRgb(palette.color(QPalette::WindowText)),
                                   toRgb(palette.color(QPalette::Button)), kTextContrast);
    return moved == toRgb(colour) ? colour : QColor(moved.red, moved.green, moved.blue);
}

} // namespace

QColor portBColour(const QPalette& palette) {
    const QColor button = palette.color(QPalette::Button);
    const QColor mid = palette.color(QPalette::Mid);
    const QColor text = palette.color(QPalette::WindowText);
    if (std::abs(mid.lightness() - button.lightness()) >= kMinimumLightnessStep) {
        return readableUnderText(mid, palette);
    }
    const int span = std::abs(text.lightness() - button.lightness());
    // Text as light as the button cannot be read on it anyway; step halfway.
    const double weight =
        span == 0 ? 0.5 : std::min(0.5, static_cast<double>(kMinimumLightnessStep) / span);
    const auto mix = [weight](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * weight));
    };
    return readableUnderText(QColor(mix(button.red(), text.red()),
                                    mix(button.green(), text.green()),
                                    mix(button.blue(), text.blue())),
                             palette);
}

QColor captionColour(const QPalette& palette) {
    return readableUnderText(palette.color(QPalette::Light), palette);
}

} // namespace vantrel
