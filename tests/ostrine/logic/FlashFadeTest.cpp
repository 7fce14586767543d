#include "ostrine/logic/FlashFade.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using ostrine::blendColors;
using ostrine::FlashFade;
using ostrine::kFlashGreen;
using ostrine::kFlashRed;
using ostrine::kFlashStart;
using ostrine::nextFlashStep;
using ostrine::Rgb;

struct BlendCase {
    const char* name;
    Rgb colour1;
    Rgb colour2;
    float weight;
    Rgb expected;
};

std::ostream& operator<<(std::ostream& os, const BlendCase& c) {
    return os << c.name;
}

class BlendColoursTest : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendColoursTest, MixesPerChannel) {
    const BlendCase& c = GetParam();
    const Rgb result = blendColors(c.colour1, c.colour2, c.weight);
    EXPECT_EQ(result.red, c.expected.red);
    EXPECT_EQ(result.green, c.expected.green);
    EXPECT_EQ(result.blue, c.expected.blue);
}

constexpr Rgb kButtonFace{240, 240, 240};
constexpr float kFirstTick = (249.0f / 256.0f) * (249.0f / 256.0f);

INSTANTIATE_TEST_SUITE_P(
    Ostrine, BlendColoursTest,
    testing::Values(
        BlendCase{"WeightZeroIsFirst", kButtonFace, kFlashRed, 0.0f, kButtonFace},
        BlendCase{"WeightOneIsSecond", kButtonFace, kFlashRed, 1.0f, kFlashRed},
        // 247.5 and 120 exactly: the half goes to the even 248.
        BlendCase{"RedOverButtonFaceHalf", kButtonFace, kFlashRed, 0.5f, Rgb{248, 120, 120}},
        BlendCase{"HalfRoundsDownToEven", Rgb{2, 4, 0}, Rgb{3, 5, 1}, 0.5f, Rgb{2, 4, 0}},
        BlendCase{"HalfRoundsUpToEven", Rgb{1, 3, 5}, Rgb{2, 4, 6}, 0.5f, Rgb{2, 4, 6}},
        // 0.946 of the flash: 254.19 / 12.95, mostly the flash colour.
        BlendCase{"FirstTickRed", kButtonFace, kFlashRed, kFirstTick, Rgb{254, 13, 13}},
        BlendCase{"FirstTickGreen", kButtonFace, kFlashGreen, kFirstTick, Rgb{13, 254, 13}},
        BlendCase{"ChannelsIndependent", Rgb{0, 100, 255}, Rgb{255, 100, 0}, 0.25f,
                  Rgb{64, 100, 191}},
        // In single precision this mix lands exactly on 204.5 (and goes to the
        // even 204); in double precision it is 204.50001 and would give 205.
        BlendCase{"SinglePrecisionHalf", Rgb{196, 0, 0}, Rgb{210, 0, 0}, 0x1.36db84p-1f,
                  Rgb{204, 0, 0}}),
    rowName<BlendCase>);

TEST(OstrineFlashStep, CountsDownBySevenToZeroThenEnds) {
    std::vector<int> counters;
    std::vector<float> weights;
    int counter = kFlashStart;
    while (const auto step = nextFlashStep(counter)) {
        counters.push_back(step->counter);
        weights.push_back(step->weight);
        counter = step->counter;
        ASSERT_LE(counters.size(), 100u);
    }
    ASSERT_EQ(counters.size(), 37u);
    EXPECT_EQ(counters[0], 249);
    EXPECT_EQ(counters[1], 242);
    EXPECT_EQ(counters[35], 4);
    EXPECT_EQ(counters[36], 0);
    EXPECT_FLOAT_EQ(weights[0], 0.94606018f);
    EXPECT_EQ(weights[0], kFirstTick);
    EXPECT_EQ(weights[36], 0.0f);
    for (size_t i = 1; i < weights.size(); ++i) {
        EXPECT_LT(weights[i], weights[i - 1]);
    }
}

TEST(OstrineFlashStep, Edges) {
    struct Row {
        const char* name;
        int counter;
        bool ends;
        int next;
        float weight;
    };
    const Row rows[] = {
        {"ZeroEnds", 0, true, 0, 0},        {"NegativeEnds", -3, true, 0, 0},
        {"NeverBelowZero", 3, false, 0, 0}, {"ExactlySeven", 7, false, 0, 0},
        {"Half", 135, false, 128, 0.25f},   {"Restart", 256, false, 249, kFirstTick},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto step = nextFlashStep(row.counter);
        ASSERT_EQ(!step.has_value(), row.ends);
        if (step) {
            EXPECT_EQ(step->counter, row.next);
            EXPECT_EQ(step->weight, row.weight);
        }
    }
}

// The fade as the window runs it: a start, the ticks down to the window
// colour, the ending tick; a new start during a fade starts over.
TEST(OstrineFlashFade, StartTicksAndRestart) {
    FlashFade fade;
    EXPECT_EQ(fade.counter(), 0);
    EXPECT_FALSE(fade.tick().has_value());

    fade.start(kFlashRed);
    EXPECT_EQ(fade.colour(), kFlashRed);
    EXPECT_EQ(fade.counter(), kFlashStart);
    EXPECT_EQ(fade.tick(), kFirstTick);
    EXPECT_EQ(fade.counter(), 249);
    for (int tick = 0; tick < 10; ++tick) {
        ASSERT_TRUE(fade.tick().has_value());
    }
    EXPECT_EQ(fade.counter(), 249 - 70);

    fade.start(kFlashGreen);
    EXPECT_EQ(fade.colour(), kFlashGreen);
    EXPECT_EQ(fade.counter(), kFlashStart);
    int blended = 0;
    while (fade.tick()) {
        ++blended;
        ASSERT_LE(blended, 100);
    }
    EXPECT_EQ(blended, 37);
    EXPECT_EQ(fade.counter(), 0);
    EXPECT_FALSE(fade.tick().has_value());
}

} // namespace
