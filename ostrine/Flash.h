// The status bar's flash: a blend of two colours and the fade's count-down.
#pragma once

#include <cstdint>
#include <optional>

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kFlashRed{255, 0, 0};
inline constexpr Rgb kFlashGreen{0, 255, 0};

// (1 - w) * colour1 + w * colour2 per channel, in single precision, rounded
// to the nearest integer with halves to even: w = 0 gives colour1, w = 1
// colour2.
Rgb BlendColors(Rgb colour1, Rgb colour2, float w);

// The counter a flash starts from: 37 blended ticks down to 0, then one more
// that ends the flash.
inline constexpr int kFlashStart = 256;

struct FlashStep {
    // Counter after this tick.
    int t = 0;
    // Weight of the flash colour over the window colour.
    float w = 0;
};

// One tick of the fade from counter t: the counter drops by 7 (not below 0)
// and the weight is (t / 256)^2, so the colour leaves the flash colour fast
// and settles slowly. Nothing once t has reached 0: the flash is over.
std::optional<FlashStep> NextFlashStep(int t);
