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
    colours.limit = line(Rgb{0, 130, 110});
    colours.limitBand = colours.limit;
    colours.limitBand.setAlpha(40);
    colours.text = toQColor(withContrast(windowText, toRgb(palette.color(QPalette::Window)),
                                         windowText, kTextContrast));
    return colours;
}

VerdictColours verdictColours(const QPalette& palette) {
    const Rgb base = toRgb(palette.color(QPalette::Base));
    const Rgb text = toRgb(palette.color(QPalette::Text));
    const Rgb pass = mixColours(base, Rgb{0, 160, 80}, 0.25);
    const Rgb fail = mixColours(base, Rgb{220, 40, 40}, 0.25);
    return VerdictColours{toQColor(pass), toQColor(fail),
                          toQColor(withContrast(text, pass, text, kTextContrast)),
                          toQColor(withContrast(text, fail, text, kTextContrast))};
}

} // namespace vantrel
