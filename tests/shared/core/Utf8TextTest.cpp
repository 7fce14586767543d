/*
 * Checks two ways of cleaning bytes meant as UTF-8. validUtf8 replaces only what is not well
 * formed, while printableText also replaces control characters, the zero byte and bidirectional
 * formatting characters, which are valid text but can disturb a terminal. Each table row runs the
 * same bytes through both functions.
 */
#include "core/Utf8Text.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

using brenlow::printableText;
using brenlow::validUtf8;

struct TextCase {
    const char* name;
    std::string bytes;
    std::string valid;
    std::string printable;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) {
    return os << c.name;
}

class Utf8TextTest : public testing::TestWithParam<TextCase> {};

TEST_P(Utf8TextTest, ReplacesWhatIsNotText) {
    EXPECT_EQ(validUtf8(GetParam().bytes), GetParam().valid);
    EXPECT_EQ(printableText(GetParam().bytes), GetParam().printable);
}

const std::string R = "\uFFFD";

// A malformed sequence gives one replacement mark for each byte, so a three-byte surrogate becomes
// three, but a well-formed character that is only unprintable gives a single mark, as U+009B does.
// Literals are split after a \x escape when the next character is a hex digit, because the escape
// would take it in. The zero byte needs an explicit length.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8TextTest,
    testing::Values(
        TextCase{"Ascii", "Brenlow card 0", "Brenlow card 0", "Brenlow card 0"},
        TextCase{"WellFormedKept", "Pr\u00fcfkarte \u20ac \U0001F600",
                 "Pr\u00fcfkarte \u20ac \U0001F600", "Pr\u00fcfkarte \u20ac \U0001F600"},
        TextCase{"Latin1Byte",
                 "Pr\xFC"
                 "f",
                 "Pr" + R + "f", "Pr" + R + "f"},
        TextCase{"StrayContinuation",
                 "a\x80"
                 "b",
                 "a" + R + "b", "a" + R + "b"},
        TextCase{"OverlongSlash", "\xC0\xAF", R + R, R + R},
        TextCase{"OverlongThreeBytes", "\xE0\x80\xAF", R + R + R, R + R + R},
        TextCase{"Surrogate", "\xED\xA0\x80", R + R + R, R + R + R},
        TextCase{"AboveUnicode", "\xF4\x90\x80\x80", R + R + R + R, R + R + R + R},
        TextCase{"CutAtTheEnd", "ab\xE2\x82", "ab" + R + R, "ab" + R + R},
        TextCase{"ControlsOnlyForTheTerminal", "a\nb\x1B[0m\x7F", "a\nb\x1B[0m\x7F",
                 "a" + R + "b" + R + "[0m" + R},
        TextCase{"ZeroByte", std::string("a\0b", 3), std::string("a\0b", 3), "a" + R + "b"},
        TextCase{"LoneC1ByteIsNoText",
                 "a\x9B"
                 "2J",
                 "a" + R + "2J", "a" + R + "2J"},
        TextCase{"C1CodePointsOnlyForTheTerminal", "a\u009B2J\u0085", "a\u009B2J\u0085",
                 "a" + R + "2J" + R},
        TextCase{"BidiFormattingOnlyForTheTerminal", "1\u202E0\u2066\u200F\u061C",
                 "1\u202E0\u2066\u200F\u061C", "1" + R + "0" + R + R + R},
        TextCase{"NeighboursOfTheBidiCharactersKept", "\u202F\u2065\u200D\u00A0",
                 "\u202F\u2065\u200D\u00A0", "\u202F\u2065\u200D\u00A0"}),
    rowName<TextCase>);

} // namespace
