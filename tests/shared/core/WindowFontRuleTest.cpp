/*
 * Checks the choice of a window font's face and size. With a message font, its face is used and
 * its height decides the size; without one, the face is Tahoma and the current size is used
 * without its sign. Both outcomes share one table, where an empty optional selects the fallback.
 */
#include "core/WindowFontRule.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct FontRow {
    const char* name;
    std::optional<brenlow::MessageFont> messageFont;
    int currentSize;
    std::string expectedFace;
    int expectedSize;
};

std::ostream& operator<<(std::ostream& os, const FontRow& row) {
    return os << row.name;
}

class ChooseWindowFontTest : public testing::TestWithParam<FontRow> {};

TEST_P(ChooseWindowFontTest, Chooses) {
    const brenlow::WindowFontChoice choice =
        brenlow::chooseWindowFont(GetParam().messageFont, GetParam().currentSize);
    EXPECT_EQ(choice.face, GetParam().expectedFace);
    EXPECT_EQ(choice.size, GetParam().expectedSize);
}

brenlow::MessageFont Desktop(std::string face, int height) {
    return brenlow::MessageFont{std::move(face), height};
}

// Heights are negative here and are multiplied by -0.75, so -11 gives 8.25 and then 8. The face
// ends at the first zero byte, hence the explicit length of 11, and is cut to 32 characters, not
// bytes: 31 letters and two two-byte characters keep one of the latter, 33 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseWindowFontTest,
    testing::Values(
        // Three quarters of the height; 7.5 and 10.5 round to the even size.
        FontRow{"Height12", Desktop("Segoe UI", -12), 8, "Segoe UI", 9},
        FontRow{"Height11TieToEven", Desktop("Segoe UI", -11), 8, "Segoe UI", 8},
        FontRow{"Height13", Desktop("Segoe UI", -13), 8, "Segoe UI", 10},
        FontRow{"Height10TieToEven", Desktop("Segoe UI", -10), 8, "Segoe UI", 8},
        FontRow{"Height14TieToEven", Desktop("Segoe UI", -14), 8, "Segoe UI", 10},
        FontRow{"Height16", Desktop("DejaVu Sans", -16), 8, "DejaVu Sans", 12},
        FontRow{"CurrentSizeIgnored", Desktop("Noto Sans", -16), 30, "Noto Sans", 12},
        FontRow{"FaceEndsAtZero", Desktop(std::string("Tahoma\0junk", 11), -12), 8, "Tahoma", 9},
        FontRow{"FaceAtMost32Characters", Desktop(std::string(40, 'F'), -12), 8,
                std::string(32, 'F'), 9},
        FontRow{"FaceCutKeepsWholeCharacters",
                Desktop(std::string(31, 'F') + "\xC3\xA9\xC3\xA9", -12), 8,
                std::string(31, 'F') + "\xC3\xA9", 9},
        FontRow{"NoMessageFontTahomaAtCurrentSize", std::nullopt, 8, "Tahoma", 8},
        FontRow{"NoMessageFontAbsoluteSize", std::nullopt, -11, "Tahoma", 11}),
    rowName<FontRow>);

} // namespace
