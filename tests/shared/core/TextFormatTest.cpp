/*
 * Pins the exact text produced for hexadecimal, decimal and floating-point numbers, and the
 * separate rounding of a double to a whole number. The floating-point texts first reduce a value
 * to 15 significant digits and send ties away from zero, whereas roundHalfEven works on the stored
 * value and sends ties to the even neighbour, so the two must not be swapped. Results are
 * positional, without an exponent, and the caller passes the decimal separator. Tables feed the
 * parameterised tests; extremes and signs that a table row cannot show well have tests of their
 * own.
 */
#include "core/TextFormat.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace {

struct HexCase {
    const char* name;
    uint32_t value;
    int minDigits;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const HexCase& c) {
    return os << c.name;
}

class HexTextTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexTextTest, Formats) {
    EXPECT_EQ(brenlow::hexText(GetParam().value, GetParam().minDigits), GetParam().expected);
}

// The digit count is a minimum, never a width: 0x12345 with 4 keeps its five digits, and zero with
// a minimum of 0 still gives one digit. Negative numbers arrive as their unsigned pattern, so -5
// becomes 2^32 - 5 and prints as FFFFFFFB.
INSTANTIATE_TEST_SUITE_P(
    Table, HexTextTest,
    testing::Values(HexCase{"ZeroOneDigit", 0, 1, "0"}, HexCase{"ZeroNoMinimum", 0, 0, "0"},
                    HexCase{"ZeroPaddedToFour", 0, 4, "0000"},
                    HexCase{"CardIdentPadded", 0xC60, 4, "0C60"},
                    HexCase{"SmallIdentPadded", 0x1A, 4, "001A"},
                    HexCase{"WideIdentNeverCut", 0x12345, 4, "12345"},
                    HexCase{"UpperCaseDigits", 0xABCDEF, 1, "ABCDEF"},
                    HexCase{"ByteTwoDigits", 0xDE, 2, "DE"},
                    HexCase{"OffsetOneDigit", 0x40, 1, "40"},
                    HexCase{"MinusOneAsPattern", static_cast<uint32_t>(-1), 8, "FFFFFFFF"},
                    HexCase{"MinusFiveAsPattern", static_cast<uint32_t>(-5), 8, "FFFFFFFB"},
                    HexCase{"StatusFourDigits", 0xAA55, 4, "AA55"},
                    HexCase{"StatusOneDigitMinimum", 0x1F, 1, "1F"},
                    HexCase{"PeriodEightDigits", 1250, 8, "000004E2"},
                    HexCase{"MinimumBeyondEight", 0x1, 10, "0000000001"}),
    rowName<HexCase>);

TEST(DecTextTest, SignedDecimalWithoutGrouping) {
    EXPECT_EQ(brenlow::decimalText(0), "0");
    EXPECT_EQ(brenlow::decimalText(3), "3");
    EXPECT_EQ(brenlow::decimalText(-1), "-1");
    EXPECT_EQ(brenlow::decimalText(-32767), "-32767");
    EXPECT_EQ(brenlow::decimalText(65535), "65535");
    EXPECT_EQ(brenlow::decimalText(1234567), "1234567");
    // The magnitude of this value does not fit in int64_t, so an implementation that negates first
    // and then prints the digits would overflow here.
    EXPECT_EQ(brenlow::decimalText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(brenlow::decimalText(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

struct GeneralCase {
    const char* name;
    double value;
    const char* sep;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const GeneralCase& c) {
    return os << c.name;
}

class GeneralFloatTextTest : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFloatTextTest, Formats) {
    EXPECT_EQ(brenlow::generalFloatText(GetParam().value, GetParam().sep), GetParam().expected);
}

// The values the tools compute, written the way they compute them.
volatile double gPeriod3 = 3;
// Reading a volatile makes the division happen at run time, so these rows test a computed double
// and not one folded into a constant by the compiler.
volatile double gPeriod65535 = 65535;

// Fifteen significant digits are kept and trailing zeros after the separator dropped: 125e6 / 3 /
// 1000 has five digits before the point, so ten follow, the last rounded up to 7. The same cut
// turns 0.1 + 0.2, stored as 0.30000000000000004, into 0.3. A carry may lengthen the number, as
// from 9.99... to 10. The separator is a string because it can take several bytes, and it is left
// out when no fraction remains.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneralFloatTextTest,
    testing::Values(
        GeneralCase{"McsFrequencyPeriod1", 1 / (1 * 8e-9 * 1000), ".", "125000"},
        GeneralCase{"McsFrequencyPeriod1250", 1 / (1250 * 8e-9 * 1000), ".", "100"},
        GeneralCase{"McsFrequencyPeriod3", 1 / (gPeriod3 * 8e-9 * 1000), ".", "41666.6666666667"},
        GeneralCase{"McsFrequencyPeriod65535", 1 / (gPeriod65535 * 8e-9 * 1000), ".",
                    "1.90737773708705"},
        GeneralCase{"DurationPosition1", 1 * 0.008, ".", "0.008"},
        GeneralCase{"DurationPosition1250", 1250 * 0.008, ".", "10"},
        GeneralCase{"DurationPosition65535", 65535 * 0.008, ".", "524.28"},
        GeneralCase{"MegahertzP16", 7812.0 / 1000, ".", "7.812"},
        GeneralCase{"MegahertzP3", 41667.0 / 1000, ".", "41.667"},
        GeneralCase{"KilohertzP128", 976562.0 / 1000, ".", "976.562"},
        GeneralCase{"KilohertzP126", 992063.0 / 1000, ".", "992.063"},
        GeneralCase{"KilohertzP126Comma", 992063.0 / 1000, ",", "992,063"},
        GeneralCase{"MultiByteSeparator", 0.5, "\xC2\xB7",
                    "0\xC2\xB7"
                    "5"},
        GeneralCase{"WholeNumberNoSeparator", 125000, ",", "125000"},
        GeneralCase{"Zero", 0.0, ".", "0"}, GeneralCase{"NegativeZero", -0.0, ".", "0"},
        GeneralCase{"Negative", -1.5, ".", "-1.5"},
        GeneralCase{"BinaryNoiseRemoved", 0.1 + 0.2, ".", "0.3"},
        GeneralCase{"TwoThirdsRoundsUp", 2.0 / 3, ".", "0.666666666666667"},
        GeneralCase{"CarryIntoNewDigit", 9.9999999999999991, ".", "10"},
        GeneralCase{"CarryBelowOne", 0.99999999999999989, ".", "1"},
        // Exact decimal ties at the 16th digit round away from zero, where
        // printf's %.15g would round to even.
        GeneralCase{"IntegerTieAwayFromZero", 1000000000000025.0, ".", "1000000000000030"},
        GeneralCase{"NegativeIntegerTieAwayFromZero", -1000000000000025.0, ".",
                    "-1000000000000030"},
        GeneralCase{"FractionTieAwayFromZero", 100000000000002.5, ".", "100000000000003"},
        GeneralCase{"LargeValuePositional", 1e20, ".", "100000000000000000000"},
        GeneralCase{"Int64MaxPositional", 9223372036854775807.0, ".", "9223372036854780000"},
        GeneralCase{"LargeValueRoundedTo15Digits", 123456789012345678.0, ".", "123456789012346000"},
        GeneralCase{"SmallValuePositional", 1e-5, ".", "0.00001"},
        GeneralCase{"TinyValuePositional", 1.5e-20, ".", "0.000000000000000000015"}),
    rowName<GeneralCase>);

TEST(GeneralFloatTextTest, LargestFiniteValueIsPositional) {
    const std::string text = brenlow::generalFloatText(std::numeric_limits<double>::max(), ".");
    EXPECT_EQ(text.size(), 309u);
    // Fifteen rounded digits, 179769313486232, and the first of the filling zeros; the next check
    // starts at index 15 and demands zeros up to the end.
    EXPECT_EQ(text.substr(0, 16), "1797693134862320");
    EXPECT_EQ(text.find_first_not_of('0', 15), std::string::npos);
}

TEST(GeneralFloatTextTest, SmallestSubnormalIsPositional) {
    // The value is about 4.94e-324, so 323 zeros stand between the point and the first significant
    // digit; a fixed buffer sized for ordinary numbers would be too short.
    EXPECT_EQ(brenlow::generalFloatText(std::numeric_limits<double>::denorm_min(), "."),
              "0." + std::string(323, '0') + "494065645841247");
}

TEST(GeneralFloatTextTest, NonFiniteValues) {
    EXPECT_EQ(brenlow::generalFloatText(std::numeric_limits<double>::infinity(), "."), "INF");
    EXPECT_EQ(brenlow::generalFloatText(-std::numeric_limits<double>::infinity(), "."), "-INF");
    EXPECT_EQ(brenlow::generalFloatText(std::nan(""), "."), "NAN");
}

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* sep;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const FixedCase& c) {
    return os << c.name;
}

class FixedFloatTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedFloatTextTest, Formats) {
    EXPECT_EQ(brenlow::fixedFloatText(GetParam().value, GetParam().decimals, GetParam().sep),
              GetParam().expected);
}

// Duty cycle as the reading computes it: B / (A + B) x 100.
double Duty(int a, int b) {
    // The cast has to come before the division, or two ints would divide to 0 for any b smaller
    // than the sum. Duty(31, 1) is 1 / 32 x 100 = 3.125 exactly, a true tie at two decimals. At
    // least one argument must be nonzero.
    return static_cast<double>(b) / (a + b) * 100;
}

// Rounding happens twice, first to 15 digits and then to the decimals asked for, with ties away
// from zero in both steps. The decimals are always filled up, so 0.125 with 5 gives 0.12500, and
// with 0 decimals the separator goes too. The minus sign is dropped once the rounded result is
// zero: -0.001 gives 0.00.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedFloatTextTest,
    testing::Values(FixedCase{"DutyTieAwayFromZero", Duty(31, 1), 2, ".", "3.13"},
                    FixedCase{"DutyTieComma", Duty(31, 1), 2, ",", "3,13"},
                    FixedCase{"DutyTwoThirds", Duty(1, 2), 2, ".", "66.67"},
                    FixedCase{"DutyFull", Duty(0, 1), 2, ".", "100.00"},
                    FixedCase{"ZeroKeepsDecimals", 0.0, 2, ".", "0.00"},
                    FixedCase{"HalfNoDecimals", 0.5, 0, ".", "1"},
                    FixedCase{"OneAndHalfNoDecimals", 1.5, 0, ".", "2"},
                    FixedCase{"TwoAndHalfAwayNotEven", 2.5, 0, ".", "3"},
                    FixedCase{"NoDecimalsNoSeparator", 524.28, 0, ",", "524"},
                    FixedCase{"MillisecondsRoundDown", 126 * 8.0 / 1000, 0, ".", "1"},
                    FixedCase{"MillisecondsRoundUp", 188 * 8.0 / 1000, 0, ".", "2"},
                    FixedCase{"MicrosecondsThreshold", 125 * 8.0, 0, ".", "1000"},
                    // 2.675 is stored as 2.67499999999999982..., which printf rounds down;
                    // at 15 significant digits it is 2.675 and rounds up.
                    FixedCase{"FifteenDigitsFirst", 2.675, 2, ".", "2.68"},
                    FixedCase{"CarryIntoInteger", 0.995, 2, ".", "1.00"},
                    FixedCase{"CarryIntoNewDigit", 99.995, 2, ".", "100.00"},
                    FixedCase{"SmallHalfRoundsUp", 0.0005, 3, ".", "0.001"},
                    FixedCase{"SmallValueToZero", 0.0001234, 3, ".", "0.000"},
                    FixedCase{"NegativeTieAwayFromZero", -1.005, 2, ".", "-1.01"},
                    FixedCase{"NegativeRoundsToZeroUnsigned", -0.001, 2, ".", "0.00"},
                    FixedCase{"NegativeZero", -0.0, 1, ".", "0.0"},
                    FixedCase{"MoreDecimalsThanDigits", 0.125, 5, ".", "0.12500"},
                    FixedCase{"LargeValue", 1e20, 2, ".", "100000000000000000000.00"}),
    rowName<FixedCase>);

struct RoundCase {
    const char* name;
    double value;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const RoundCase& c) {
    return os << c.name;
}

class RoundHalfEvenTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, Rounds) {
    EXPECT_EQ(brenlow::roundHalfEven(GetParam().value), GetParam().expected);
}

// Ties go to the even neighbour: 7812.5 down to 7812, 247.5 up to 248. The large odd integer is
// 2^52 + 1, where doubles are 1 apart; adding 0.5 there would itself round up to the next even
// number, so floor(x + 0.5) would change a value that is already whole.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundHalfEvenTest,
    testing::Values(
        RoundCase{"MegahertzTieToEven", 7812.5, 7812},
        RoundCase{"KilohertzTieToEven", 976562.5, 976562}, RoundCase{"HalfToZero", 0.5, 0},
        RoundCase{"OneAndHalfToTwo", 1.5, 2}, RoundCase{"TwoAndHalfToTwo", 2.5, 2},
        RoundCase{"NegativeTieToEven", -2.5, -2}, RoundCase{"NegativeOneAndHalf", -1.5, -2},
        RoundCase{"JustBelowTie", 2.4999999999999996, 2},
        RoundCase{"JustAboveTie", 2.5000000000000004, 3},
        RoundCase{"HzBranchRoundsUp", 125000000.0 / 125001, 1000},
        RoundCase{"FontSizeTwelve", -12 * -0.75, 9}, RoundCase{"FontSizeEleven", -11 * -0.75, 8},
        RoundCase{"FontSizeThirteen", -13 * -0.75, 10}, RoundCase{"ColourChannel", 247.5, 248},
        RoundCase{"LargeInteger", 4503599627370497.0, 4503599627370497.0},
        RoundCase{"LargestDouble", std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()}),
    rowName<RoundCase>);

TEST(RoundHalfEvenTest, NegativeValueRoundingToZeroKeepsSign) {
    // Negative and positive zero compare equal, so EXPECT_EQ in the table cannot see a lost sign;
    // signbit can.
    EXPECT_TRUE(std::signbit(brenlow::roundHalfEven(-0.3)));
    EXPECT_FALSE(std::signbit(brenlow::roundHalfEven(0.3)));
}

TEST(RoundHalfEvenTest, MatchesNearbyIntOverManyTies) {
    for (int i = -1000; i <= 1000; ++i) {
        const double tie = i + 0.5;
        SCOPED_TRACE(tie);
        // Each i + 0.5 is exact in a double, so these are real ties on both sides of zero.
        // nearbyint follows the current rounding mode and is a valid reference only while that is
        // the default, to nearest even.
        EXPECT_EQ(brenlow::roundHalfEven(tie), std::nearbyint(tie));
    }
}

} // namespace
