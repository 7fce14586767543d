#include "ostrine/logic/FlashFade.h"

#include <algorithm>
#include <cmath>

namespace ostrine {

namespace {

// lrintf rounds in the current mode, which is to nearest with halves to even
// unless someone changed it; nothing in these tools does.
uint8_t mixChannel(float keep, uint8_t c1, float weight, uint8_t c2) {
    const float mixed = keep * static_cast<float>(c1) + weight * static_cast<float>(c2);
    return static_cast<uint8_t>(std::clamp(std::lrintf(mixed), 0L, 255L));
}

} // namespace

Rgb blendColors(Rgb colour1, Rgb colour2, float weight) {
    const float keep = 1.0f - weight;
    return Rgb{mixChannel(keep, colour1.red, weight, colour2.red),
               mixChannel(keep, colour1.green, weight, colour2.green),
               mixChannel(keep, colour1.blue, weight, colour2.blue)};
}

std::optional<FlashStep> nextFlashStep(int counter) {
    if (counter <= 0) {
        return std::nullopt;
    }
    const int next = std::max(counter - 7, 0);
    const float share = static_cast<float>(next) / static_cast<float>(kFlashStart);
    return FlashStep{next, share * share};
}

std::optional<float> FlashFade::tick() {
    const auto step = nextFlashStep(remaining);
    if (!step) {
        return std::nullopt;
    }
    remaining = step->counter;
    return step->weight;
}

} // namespace ostrine
