#include "Flash.h"

#include <algorithm>
#include <cmath>

namespace {

// lrintf rounds in the current mode, which is to nearest with halves to even
// unless someone changed it; nothing in these tools does.
uint8_t Channel(float v, uint8_t c1, float w, uint8_t c2) {
    const float mixed = v * static_cast<float>(c1) + w * static_cast<float>(c2);
    return static_cast<uint8_t>(std::clamp(std::lrintf(mixed), 0L, 255L));
}

} // namespace

Rgb BlendColors(Rgb colour1, Rgb colour2, float w) {
    const float v = 1.0f - w;
    return Rgb{Channel(v, colour1.red, w, colour2.red), Channel(v, colour1.green, w, colour2.green),
               Channel(v, colour1.blue, w, colour2.blue)};
}

std::optional<FlashStep> NextFlashStep(int t) {
    if (t <= 0) {
        return std::nullopt;
    }
    const int next = std::max(t - 7, 0);
    const float share = static_cast<float>(next) / 256.0f;
    return FlashStep{next, share * share};
}
