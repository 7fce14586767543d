/*
 * Finds a colour that reaches a wanted contrast by walking in equal steps from one colour to
 * another and measuring each mix. withContrast runs this walk up to twice: from the colour to
 * `towards`, then on to black or white. Each step mixes with mixColours and is judged by
 * contrastRatio, which compares the relative luminances. The functions share no state.
 */
#include "vantrel/logic/Contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantrel {

namespace {

constexpr int kSteps = 64;

double linearChannel(uint8_t channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

uint8_t mixChannel(uint8_t from, uint8_t to, double weight) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * weight));
}

// The first colour from `from` to `to` whose contrast against `against` is
// at least `minimum`, if any.
std::optional<Rgb> firstWithContrast(Rgb from, Rgb to, Rgb against, double minimum) {
    // Both ends are tried: step 0 is `from` unchanged, so a colour that already passes is returned
    // as it is, and step 64 has weight exactly 1, which is `to`.
    for (int step = 0; step <= kSteps; ++step) {
        const Rgb mixed = mixColours(from, to, static_cast<double>(step) / kSteps);
        if (contrastRatio(mixed, against) >= minimum) {
            return mixed;
        }
    }
    return std::nullopt;
}

} // namespace

double relativeLuminance(Rgb colour) {
    return 0.2126 * linearChannel(colour.red) + 0.7152 * linearChannel(colour.green) +
           0.0722 * linearChannel(colour.blue);
}

double contrastRatio(Rgb first, Rgb second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgb mixColours(Rgb from, Rgb to, double weight) {
    return Rgb{mixChannel(from.red, to.red, weight), mixChannel(from.green, to.green, weight),
               mixChannel(from.blue, to.blue, weight)};
}

Rgb withContrast(Rgb colour, Rgb against, Rgb towards, double minimum) {
    if (const std::optional<Rgb> found = firstWithContrast(colour, towards, against, minimum)) {
        return *found;
    }
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kWhite{255, 255, 255};
    const Rgb extreme =
        contrastRatio(kBlack, against) >= contrastRatio(kWhite, against) ? kBlack : kWhite;
    // Black's and white's ratios against one colour multiply to 21, so the better is at least
    // about 4.58. Only a minimum above that can leave the walk without a result, and `extreme`
    // then comes closest.
    return firstWithContrast(towards, extreme, against, minimum).value_or(extreme);
}

} // namespace vantrel
