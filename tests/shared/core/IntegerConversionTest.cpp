/*
 * Checks how text becomes a 32-bit signed integer: which spellings are accepted, which value they
 * give, and what is raised for the rest. Two tables feed two parameterised tests, one comparing
 * the returned value, the other demanding a ConversionError that quotes the input. Decimal text
 * may carry one sign and must lie within the int32_t range, while text after a dollar sign is
 * unsigned hexadecimal taken as a 32-bit pattern. The whole string has to match, so a blank or
 * stray letter at either end rejects it.
 */
#include "core/IntegerConversion.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct GoodCase {
    const char* name;
    const char* text;
    int32_t expected;
};

std::ostream& operator<<(std::ostream& os, const GoodCase& c) {
    return os << c.name;
}

class StrToIntGoodTest : public testing::TestWithParam<GoodCase> {};

TEST_P(StrToIntGoodTest, Converts) {
    EXPECT_EQ(brenlow::parseInteger(GetParam().text), GetParam().expected);
}

// The two notations have different limits: "2147483648" is refused in decimal, but "$80000000",
// the same magnitude, is taken as a bit pattern and gives the int32_t minimum; likewise
// "$FFFFFFFF" gives -1. Leading zeros do not count towards a limit, so the length of the text
// cannot stand in for a range check on the value.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntGoodTest,
    testing::Values(
        GoodCase{"Zero", "0", 0}, GoodCase{"StartingPulseCount", "3", 3},
        GoodCase{"PlusSign", "+5", 5}, GoodCase{"MinusOne", "-1", -1},
        GoodCase{"MinusZero", "-0", 0}, GoodCase{"LeadingZeros", "007", 7},
        GoodCase{"AboveSixteenBits", "65536", 65536},
        GoodCase{"Int32Max", "2147483647", std::numeric_limits<int32_t>::max()},
        GoodCase{"Int32Min", "-2147483648", std::numeric_limits<int32_t>::min()},
        GoodCase{"Int32MaxWithPlus", "+2147483647", std::numeric_limits<int32_t>::max()},
        GoodCase{"ManyLeadingZeros", "0000000000002147483647", std::numeric_limits<int32_t>::max()},
        GoodCase{"HexZero", "$0", 0}, GoodCase{"HexOffset", "$12345", 0x12345},
        GoodCase{"HexUpperCase", "$ABCDE", 0xABCDE}, GoodCase{"HexLowerCase", "$abcde", 0xABCDE},
        GoodCase{"HexMixedCase", "$aBc", 0xABC}, GoodCase{"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
        GoodCase{"HexAllOnesLowerCase", "$ffffffff", -1},
        GoodCase{"HexSignBitIsInt32Min", "$80000000", std::numeric_limits<int32_t>::min()},
        GoodCase{"HexInt32Max", "$7FFFFFFF", std::numeric_limits<int32_t>::max()},
        GoodCase{"HexLeadingZerosBeyondEightDigits", "$00000000FF", 0xFF}),
    rowName<GoodCase>);

struct BadCase {
    const char* name;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c) {
    return os << c.name;
}

class StrToIntBadTest : public testing::TestWithParam<BadCase> {};

TEST_P(StrToIntBadTest, RaisesConversionErrorWithTextTried) {
    const std::string& text = GetParam().text;
    // EXPECT_THROW would check the type but not the message, which must repeat the input
    // unchanged, even when it is empty. A normal return is reported with the value it gave; an
    // exception of another type escapes and GoogleTest fails the row.
    try {
        const int32_t value = brenlow::parseInteger(text);
        ADD_FAILURE() << "converted to " << value;
    } catch (const brenlow::ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntBadTest,
    testing::Values(BadCase{"Empty", ""}, BadCase{"Blank", " "}, BadCase{"LeadingBlank", " 5"},
                    BadCase{"TrailingBlank", "5 "}, BadCase{"TrailingLetter", "5x"},
                    BadCase{"LeadingLetter", "x5"}, BadCase{"PlusAlone", "+"},
                    BadCase{"MinusAlone", "-"}, BadCase{"DoubleSign", "--1"},
                    BadCase{"MixedSigns", "+-1"}, BadCase{"Fraction", "1.5"},
                    BadCase{"Exponent", "1e3"}, BadCase{"CPrefixHex", "0x10"},
                    BadCase{"AboveInt32Max", "2147483648"}, BadCase{"BelowInt32Min", "-2147483649"},
                    BadCase{"FarOutOfRange", "99999999999999999999"}, BadCase{"DollarAlone", "$"},
                    BadCase{"MinusBeforeDollar", "-$1"}, BadCase{"PlusBeforeDollar", "+$1"},
                    BadCase{"SignAfterDollar", "$-1"}, BadCase{"DoubleDollar", "$$1"},
                    BadCase{"BlankAfterDollar", "$ 1"}, BadCase{"NotAHexDigit", "$1G"},
                    BadCase{"HexAbove32Bits", "$100000000"}, BadCase{"HexTrailingBlank", "$FF "},
                    BadCase{"FullWidthDigit", "\xEF\xBC\x91"}),
    rowName<BadCase>);

TEST(StrToIntTest, ConversionErrorIsARuntimeError) {
    EXPECT_THROW(brenlow::parseInteger("$"), std::runtime_error);
}

} // namespace
