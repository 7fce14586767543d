// Colour contrast as WCAG 2.x measures it: the relative luminance of an sRGB
// colour and the ratio of two luminances, which text keeps at 4.5:1 or more to
// be read and a line or mark at 3:1 or more to be seen. The colours Vantrel
// draws with are taken from the desktop's palette and moved only as far as
// these ratios need, so a scheme that already has them keeps its colours.
#pragma once

#include <cstdint>

namespace vantrel {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr double kTextContrast = 4.5;
inline constexpr double kLineContrast = 3.0;

// 0 for black to 1 for white, from the linearised channels weighted 0.2126,
// 0.7152 and 0.0722.
double relativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05): 1 for equal luminances, 21 for black
// and white; the order of the two does not matter.
double contrastRatio(Rgb first, Rgb second);

// `from` moved the share `weight` (0 to 1) of the way to `to`, channel by
// channel, rounded to the nearest.
Rgb mixColours(Rgb from, Rgb to, double weight);

// `colour` itself when its contrast against `against` is at least `minimum`;
// otherwise the first colour that has it on the way from `colour` to
// `towards` (in 64 steps), and when even `towards` has not, on from there to
// black or white, whichever contrasts more with `against`.
Rgb withContrast(Rgb colour, Rgb against, Rgb towards, double minimum);

} // namespace vantrel
