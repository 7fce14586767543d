// The status bar's flash after an update: it lights up in the outcome's
// colour and fades back to the window colour in 15 ms ticks.
#pragma once

#include <cstdint>
#include <optional>

namespace ostrine {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// The flash colours: red when a write failed, green when all succeeded.
inline constexpr Rgb kFlashRed{255, 0, 0};
inline constexpr Rgb kFlashGreen{0, 255, 0};

// (1 - weight) * colour1 + weight * colour2 per channel, in single precision,
// rounded to the nearest integer with halves to even: weight 0 gives colour1,
// weight 1 colour2.
Rgb blendColors(Rgb colour1, Rgb colour2, float weight);

// The counter a flash starts from: 37 blended ticks down to 0, then one more
// that ends the flash.
inline constexpr int kFlashStart = 256;

struct FlashStep {
    // Counter after this tick.
    int counter = 0;
    // Weight of the flash colour over the window colour.
    float weight = 0;
};

// One tick of the fade from counter: the counter drops by 7 (not below 0) and
// the weight is (counter / 256)^2, so the colour leaves the flash colour fast
// and settles slowly. Nothing once the counter has reached 0: the flash is
// over.
std::optional<FlashStep> nextFlashStep(int counter);

// One flash: its colour and where the fade stands. A new start() during a
// fade starts it over from the new colour.
class FlashFade {
public:
    void start(Rgb flashColour) {
        colourOfFlash = flashColour;
        remaining = kFlashStart;
    }

    // Advances the fade by one tick and returns the flash colour's weight,
    // or nothing on the tick that ends the flash.
    std::optional<float> tick();

    // The colour of the last flash started.
    Rgb colour() const { return colourOfFlash; }
    // kFlashStart at a start, 0 once the fade has reached the window colour.
    int counter() const { return remaining; }

private:
    Rgb colourOfFlash = kFlashGreen;
    int remaining = 0;
};

} // namespace ostrine
