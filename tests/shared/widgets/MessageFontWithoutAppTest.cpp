/*
 * Checks that applyMessageFont() sets a fallback family and a pixel size, and that
 * localeDecimalSeparator() follows QLocale's default locale. The font tests work on local fonts,
 * while the locale rows change a process-wide setting that the fixture puts back.
 */
#include "widgets/LocaleText.h"
#include "widgets/MessageFont.h"

#include "support/RowName.h"

#include <QFont>
#include <QLocale>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// No QApplication exists in this program, so there is no desktop message
// font: the window keeps its size in "Tahoma".
TEST(MessageFontWithoutAppTest, FallsBackToTahomaAtCurrentSize) {
    QFont font("Serif");
    font.setPointSize(8);
    brenlow::applyMessageFont(font);
    EXPECT_EQ(font.family().toStdString(), "Tahoma");
    // Only a point size was set, for which pixelSize() would give -1; after the call the 8 points
    // have become 8 pixels, one to one.
    EXPECT_EQ(font.pixelSize(), 8);
}

TEST(MessageFontWithoutAppTest, PixelSizedFontKeepsItsSize) {
    QFont font("Serif");
    font.setPixelSize(11);
    brenlow::applyMessageFont(font);
    EXPECT_EQ(font.family().toStdString(), "Tahoma");
    EXPECT_EQ(font.pixelSize(), 11);
}

struct LocaleRow {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const LocaleRow& row) {
    return os << row.name;
}

class LocaleDecimalSeparatorTest : public testing::TestWithParam<LocaleRow> {
protected:
    // Runs after a failed row as well, so no row leaves its locale behind for the next test.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(LocaleDecimalSeparatorTest, FollowsDefaultLocale) {
    QLocale::setDefault(QLocale(GetParam().language, GetParam().territory));
    EXPECT_EQ(brenlow::localeDecimalSeparator(), GetParam().expected);
}

// The two German rows differ only in territory, so a lookup by language alone would fail one of
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleDecimalSeparatorTest,
    testing::Values(LocaleRow{"EnglishUnitedStates", QLocale::English, QLocale::UnitedStates, "."},
                    LocaleRow{"GermanGermany", QLocale::German, QLocale::Germany, ","},
                    LocaleRow{"FrenchFrance", QLocale::French, QLocale::France, ","},
                    LocaleRow{"GermanSwitzerland", QLocale::German, QLocale::Switzerland, "."}),
    rowName<LocaleRow>);

} // namespace
