// Numbers as replies give them: NR3 with six digits from a double, and an
// exact decimal with every digit it has, the same bytes where it has six
// or fewer.
#include "server/NumericReply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using brenlow::server::nr3Text;

TEST(NumericReply, ExactDecimalsKeepEveryDigit) {
    // The number meant is significand times ten to the exponent.
    struct ExactCase {
        const char* name;
        int64_t significand;
        int exponent;
        std::string text;
    };
    // The printed exponent is the given one plus the digits after the first: 1000000001 has ten
    // digits, so -4 + 9 gives E+05. Short significands are padded to five decimals, and surplus
    // trailing zeros go, so 1000 with 2 reads like 1 with 5. Zero drops its exponent. The lowest
    // int64_t has no positive counterpart in that type, so its digits cannot be had by plain
    // negation.
    for (const ExactCase& c : std::vector<ExactCase>{
             {"Zero", 0, 0, "+0.00000E+00"},
             {"ZeroOfAnyExponent", 0, 7, "+0.00000E+00"},
             {"OneDigit", 1, 5, "+1.00000E+05"},
             {"TrailingZerosInTheSignificand", 1000, 2, "+1.00000E+05"},
             {"SixDigits", 101000, -3, "+1.01000E+02"},
             {"MoreThanSixDigits", 1000000001, -4, "+1.000000001E+05"},
             {"Negative", -5, -1, "-5.00000E-01"},
             {"LongestPeriod", 3435973836, -8, "+3.435973836E+01"},
             {"ExponentOfThreeDigits", 1, 100, "+1.00000E+100"},
             {"SmallestMagnitude", 1, -30, "+1.00000E-30"},
             {"LowestSignificand", std::numeric_limits<int64_t>::min(), 0,
              "-9.223372036854775808E+18"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nr3Text(c.significand, c.exponent), c.text);
    }
}

// A limit read back as a reading of the same number is written.
TEST(NumericReply, ExactDecimalsOfSixDigitsReadAsDoublesDo) {
    // Keep each significand within six digits: beyond that the exact form shows more digits than
    // the one made from a double, and the two texts differ.
    for (const auto& [significand, exponent] : std::vector<std::pair<int64_t, int>>{{1, 5},
                                                                                    {99, 3},
                                                                                    {125, 6},
                                                                                    {524280, -6},
                                                                                    {-25, -2},
                                                                                    {5, -1},
                                                                                    {999999, 0},
                                                                                    {1, -9},
                                                                                    {3, 0}}) {
        SCOPED_TRACE(std::to_string(significand) + "E" + std::to_string(exponent));
        // The two-argument call takes the exact decimal, the one-argument call a double. Reading
        // "524280e-6" with stod gives the double nearest to that decimal, without the extra
        // rounding that scaling by a power of ten could add.
        EXPECT_EQ(nr3Text(significand, exponent),
                  nr3Text(std::stod(std::to_string(significand) + "e" + std::to_string(exponent))));
    }
}

} // namespace
