#include "vantrel/ui/PlotColours.h"

#include "vantrel/logic/Contrast.h"

namespace vantrel {

namespace {

Rgb toRgb(const QColor& colour) {
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

QColor toQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

} // namespace

PlotColours plotColours(const QPalette& palette) {
    const Rgb base = toRgb(palette.color(QPalette::Base));
    const Rgb text = toRgb(palette.color(QPalette::Text));
    const auto line = [base, text](Rgb colour) {
        return toQColor(withContrast(colour, base, text, kLineContrast));
    };
    const Rgb windowText = toRgb(palette.color(QPalette::WindowText));
    PlotColours colours;
    colours.frequency = line(Rgb{0, 84, 166});
    colours.dutyCycle = line(Rgb{0, 122, 61});
    colours.newCard = line(Rgb{150, 80, 0});
    colours.dropout = QColor(220, 60, 60, 110);
    // The least step from the plot's colour towards its text that is seen.
    colours.grid = line(base);
    colours.text = toQColor(withContrast(windowText, toRgb(palette.color(QPalette::Window)),
                                         windowText, kTextContrast));
    return colours;
}

} // namespace vantrel
