#include "ostrine/logic/SliderCaptions.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

struct CaptionCase {
    const char* name;
    int32_t position;
    const char* decimalSep;
    const char* periodCaption;
    const char* countCaption;
};

std::ostream& operator<<(std::ostream& os, const CaptionCase& c) {
    return os << c.name;
}

class SliderCaptionTest : public testing::TestWithParam<CaptionCase> {};

// The period slider's caption shows the period and its length at 8 ns a
// step; the count slider's the signed count.
TEST_P(SliderCaptionTest, ShowsThePosition) {
    const CaptionCase& c = GetParam();
    EXPECT_EQ(ostrine::periodCaption(c.position, c.decimalSep), c.periodCaption);
    EXPECT_EQ(ostrine::countCaption(c.position), c.countCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Ostrine, SliderCaptionTest,
    testing::Values(CaptionCase{"Starting", 1250, ".", "Freq: 1250 (10µs)", "Count: 1250"},
                    CaptionCase{"Shortest", 1, ".", "Freq: 1 (0.008µs)", "Count: 1"},
                    CaptionCase{"Longest", 65535, ".", "Freq: 65535 (524.28µs)", "Count: 65535"},
                    CaptionCase{"CommaSeparator", 1, ",", "Freq: 1 (0,008µs)", "Count: 1"}),
    rowName<CaptionCase>);

TEST(OstrineSliderCaption, NegativeCounts) {
    EXPECT_EQ(ostrine::countCaption(-250), "Count: -250");
    EXPECT_EQ(ostrine::countCaption(-32767), "Count: -32767");
}

} // namespace
