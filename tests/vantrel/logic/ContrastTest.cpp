#include "vantrel/logic/Contrast.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using vantrel::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

struct RatioCase {
    const char* name;
    Rgb first;
    Rgb second;
    double ratio;
};

std::ostream& operator<<(std::ostream& os, const RatioCase& c) {
    return os << c.name;
}

class ContrastRatioTest : public testing::TestWithParam<RatioCase> {};

// Reference ratios as WCAG's formula gives them, to two decimals.
TEST_P(ContrastRatioTest, AsWcagComputesIt) {
    const RatioCase& row = GetParam();
    EXPECT_NEAR(vantrel::contrastRatio(row.first, row.second), row.ratio, 0.005);
    EXPECT_DOUBLE_EQ(vantrel::contrastRatio(row.first, row.second),
                     vantrel::contrastRatio(row.second, row.first));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContrastRatioTest,
    testing::Values(RatioCase{"BlackOnWhite", kBlack, kWhite, 21.0},
                    RatioCase{"EqualColours", Rgb{66, 66, 69}, Rgb{66, 66, 69}, 1.0},
                    // The grey just short of text contrast on white, and the
                    // first past it.
                    RatioCase{"Grey118OnWhite", Rgb{118, 118, 118}, kWhite, 4.54},
                    RatioCase{"Grey119OnWhite", Rgb{119, 119, 119}, kWhite, 4.48},
                    // Channels below the linear segment's end (0.04045).
                    RatioCase{"DarkestGreysLinear", Rgb{10, 10, 10}, kBlack, 1.06},
                    // The dark scheme's panel caption: white text on its
                    // Light colour.
                    RatioCase{"WhiteOnLightOfTheDarkScheme", kWhite, Rgb{151, 151, 151}, 2.92},
                    RatioCase{"FrequencyTraceOnWhite", Rgb{0, 84, 166}, kWhite, 7.45},
                    RatioCase{"FrequencyTraceOnTheDarkBase", Rgb{0, 84, 166}, Rgb{61, 61, 61},
                              1.46}),
    rowName<RatioCase>);

struct MoveCase {
    const char* name;
    Rgb colour;
    Rgb against;
    Rgb towards;
    double minimum;
    Rgb result;
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c) {
    return os << c.name;
}

class WithContrastTest : public testing::TestWithParam<MoveCase> {};

TEST_P(WithContrastTest, MovesOnlyAsFarAsNeeded) {
    const MoveCase& row = GetParam();
    const Rgb result = vantrel::withContrast(row.colour, row.against, row.towards, row.minimum);
    EXPECT_EQ(result, row.result);
    EXPECT_GE(vantrel::contrastRatio(result, row.against), row.minimum);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithContrastTest,
    testing::Values(
        MoveCase{"EnoughAlreadyUnchanged", Rgb{0, 84, 166}, kWhite, kBlack, 3.0, Rgb{0, 84, 166}},
        // Exactly 3:1 is enough: the least step from white to black there.
        MoveCase{"GridOnWhiteTowardsBlack", kWhite, kWhite, kBlack, 3.0, Rgb{147, 147, 147}},
        MoveCase{"TraceOnTheDarkBaseTowardsWhite", Rgb{0, 84, 166}, Rgb{61, 61, 61}, kWhite, 3.0,
                 Rgb{84, 140, 195}},
        // Towards a colour that is not enough: on to the farther extreme.
        MoveCase{"PastTowardsToTheExtreme", Rgb{100, 100, 100}, Rgb{120, 120, 120},
                 Rgb{140, 140, 140}, 4.5, Rgb{9, 9, 9}},
        // Mid grey: black contrasts a little more than white.
        MoveCase{"TextOnMidGreyToTheFartherExtreme", Rgb{118, 118, 118}, Rgb{118, 118, 118},
                 Rgb{118, 118, 118}, 4.5, Rgb{4, 4, 4}}),
    rowName<MoveCase>);

TEST(MixColours, EndsAndRounding) {
    EXPECT_EQ(vantrel::mixColours(Rgb{10, 20, 30}, Rgb{110, 220, 31}, 0.0), (Rgb{10, 20, 30}));
    EXPECT_EQ(vantrel::mixColours(Rgb{10, 20, 30}, Rgb{110, 220, 31}, 1.0), (Rgb{110, 220, 31}));
    // 30.5 rounds away from zero.
    EXPECT_EQ(vantrel::mixColours(Rgb{10, 20, 30}, Rgb{110, 220, 31}, 0.5), (Rgb{60, 120, 31}));
    EXPECT_EQ(vantrel::mixColours(Rgb{255, 0, 0}, Rgb{0, 0, 255}, 0.25), (Rgb{191, 0, 64}));
}

} // namespace
