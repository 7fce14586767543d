// The card's values as exact fractions against exact decimal limits.
#include "card/ExactValues.h"

#include "card/Decimal.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brenlow;

// Exact decimal arithmetic, reading and comparison are pinned down first, because the later tests
// use decimals as the yardstick for values computed from hardware counts. Decimals are built from
// a significand and a power of ten, and arithmetic on them gives an optional that is empty when
// the result cannot be held. Counts then become exact fractions, which are compared with decimals
// directly, without passing through a double. The last test turns fractions back into decimals of
// a chosen number of digits. The tests share no state, so their order does not matter.
TEST(Decimal, ArithmeticIsExact) {
    // 0.1 + 0.2 is 0.3, and 100 kHz less 0.07 % is 99930 Hz.
    EXPECT_EQ(sum(decimal(1, -1), decimal(2, -1)), decimal(3, -1));
    // The product, 70, is dereferenced because difference takes plain decimals; an empty product
    // here would be undefined behaviour rather than a failed check.
    EXPECT_EQ(difference(decimal(100000), *product(decimal(100000), decimal(7, -4))),
              decimal(99930));
    // Equality goes by value, not by how the number was written: 5500e-2 and 55e0 are the same
    // decimal. The later checks rely on this.
    EXPECT_EQ(decimal(5500, -2), decimal(55));
    EXPECT_EQ(sum(decimal(0), decimal(-4, -6)), decimal(-4, -6));
    // Cancelling leaves a zero that equals plain zero, whatever exponent the terms had.
    EXPECT_EQ(difference(decimal(1, -6), decimal(1, -6)), decimal(0));
}

// Results whose way there leaves 64 bits: a product or sum that ends in zeros,
// a sum that cancels, a difference with the lowest significand.
TEST(Decimal, ResultsThatFitOnceTheirTrailingZerosGoAreExact) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The fourth row shows why the working range must be wider than the result:
    // 922337203685477581e1 is 9223372036854775810, three past kMax, yet subtracting kMax leaves
    // just 3. In the second, 5^25 * 32 is 9536743164062500000, past 2^63, but dropping five zeros
    // leaves 95367431640625. In the last, negating kMin alone would overflow although -1 - kMin is
    // exactly kMax.
    const struct {
        const char* name;
        std::optional<Decimal> result;
        Decimal expected;
    } cases[] = {
        {"ProductOfFivePowerAndFour", product(decimal(7450580596923828125), decimal(4)),
         decimal(298023223876953125, 2)},
        {"ThirtyTwoPercentOfFivePower", product(decimal(298023223876953125), decimal(32, -2)),
         decimal(95367431640625, 3)},
        {"SumEndingInZeros", sum(decimal(5000000000000000005), decimal(4999999999999999995)),
         decimal(1, 19)},
        {"SumCancellingAfterAlignment", sum(decimal(922337203685477581, 1), decimal(-kMax)),
         decimal(3)},
        {"DifferenceWithTheLowestSignificand", difference(decimal(-1), decimal(kMin)),
         decimal(kMax)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional never equals a value, so a refused result fails here without being
        // dereferenced.
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(Decimal, ResultsBeyondSixtyFourBitsAreRefused) {
    const Decimal big = decimal(std::numeric_limits<int64_t>::max());
    // The sum is 9223372036854775808, one past the highest significand, and it has no trailing
    // zero that could move into the exponent.
    EXPECT_FALSE(sum(big, decimal(1)));
    EXPECT_FALSE(product(big, decimal(2)));
    // 33 % of 5^25 is 9834766387939453125e-2: 19 digits, past 2^63.
    EXPECT_FALSE(product(decimal(298023223876953125), decimal(33, -2)));
    // Subtracting the lowest significand from zero gives 2^63, one too many; from -1, as in the
    // test above, it still fits.
    EXPECT_FALSE(difference(decimal(0), decimal(std::numeric_limits<int64_t>::min())));
    // Aligned on the finer exponent, 1e30 + 1e-30 needs 61 digits.
    EXPECT_FALSE(sum(decimal(1, 30), decimal(1, -30)));
    // A zero term has to be exempt from alignment: bringing 1e300 down to exponent 0 would need
    // 301 digits, although the sum is simply the other term.
    EXPECT_EQ(sum(decimal(0), decimal(1, 300)), decimal(1, 300));
}

// Results that a 64-bit significand holds, although a term moved onto the
// finer exponent, a negated term or the sum before its trailing zeros go does
// not.
TEST(Decimal, ResultsWithinSixtyFourBitsAreGiven) {
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* name;
        std::optional<Decimal> result;
        Decimal exact;
    };
    // In the second row, 1 on the exponent -19 is 10^19, past 64 bits, and adding the lowest
    // significand brings it back to 776627963145224192. In the third, the raw sum
    // 10000000000000000010 is too long until its one trailing zero becomes the exponent 1. The
    // last two rows repeat this with negative results.
    for (const Case& c : {
             Case{"CoarserTermPastSixtyFourBits", sum(decimal(1, 19), decimal(-999999999999999999)),
                  decimal(9000000000000000001)},
             Case{"FinerTermTheLowest", sum(decimal(kLowest, -19), decimal(1)),
                  decimal(776627963145224192, -19)},
             Case{"SumWithATrailingZero",
                  sum(decimal(5000000000000000005), decimal(5000000000000000005)),
                  decimal(1000000000000000001, 1)},
             Case{"LowestSubtracted", difference(decimal(-1, 19), decimal(kLowest)),
                  decimal(-776627963145224192)},
             Case{"DifferenceWithATrailingZero",
                  difference(decimal(-5000000000000000005), decimal(5000000000000000005)),
                  decimal(-1000000000000000001, 1)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.exact);
    }
}

// A positive exponent is written out as zeros and a negative one as a point with leading zeros.
// The lowest significand is included because its magnitude has no positive int64_t, so the digits
// cannot come from simply negating it.
TEST(Decimal, TextHasEveryDigitAndNoExponent) {
    for (const auto& [value, text] : std::vector<std::pair<Decimal, std::string>>{
             {decimal(0), "0"},
             {decimal(999, 2), "99900"},
             {decimal(4, -5), "0.00004"},
             {decimal(-45, -1), "-4.5"},
             {decimal(125000001, -3), "125000.001"},
             {decimal(std::numeric_limits<int64_t>::min(), -19), "-0.9223372036854775808"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decimalNumberText(value), text);
    }
}

// The one reader of decimal text, for the rules' figures (no sign) and the
// instrument's numbers (a sign, and a unit's power of ten): exact digits,
// where the number ends, and every bound an error rather than a rounding.
TEST(Decimal, TextIsReadExactlyWithTheSignAsked) {
    using Error = DecimalText::Error;
    constexpr DecimalSign kRefused = DecimalSign::Refused;
    constexpr DecimalSign kAllowed = DecimalSign::Allowed;
    struct TextCase {
        const char* name;
        std::string_view text;
        DecimalSign sign;
        // Added to the exponent found in the text, so a caller can apply a unit without rounding:
        // "20" with -6 is 20e-6, that is 2e-5.
        int powerOfTen;
        Decimal value;
        Error error;
        // Characters taken, sign and exponent included; a caller finds the unit from here.
        // "2.5E-3Hz" gives 6, leaving "Hz".
        std::size_t length;
    };
    // The range applies to the value after the power of ten is added: "1" with 30 is accepted,
    // while "10" with 30 would be 1e31. Zero has no magnitude and passes at any power. Trailing
    // zeros do not count as digits, so the 21 characters ending in 000 hold 18, but zeros between
    // nonzero digits do count. An "e" with no digits after it is left unread, since it may begin
    // what follows the number.
    for (const TextCase& c : std::vector<TextCase>{
             {"Exponent", "1e5", kRefused, 0, decimal(1, 5), Error::None, 3},
             {"StopsAtTheUnit", "2.5E-3Hz", kRefused, 0, decimal(25, -4), Error::None, 6},
             {"PointFirst", ".5", kRefused, 0, decimal(5, -1), Error::None, 2},
             {"PointLast", "5.", kRefused, 0, decimal(5), Error::None, 2},
             {"AnEWithoutDigitsIsLeft", "1e", kRefused, 0, decimal(1), Error::None, 1},
             {"MinusRefused", "-1", kRefused, 0, {}, Error::Negative, 0},
             {"PlusRefused", "+1", kRefused, 0, {}, Error::NotANumber, 0},
             {"MinusAllowed", "-1.25", kAllowed, 0, decimal(-125, -2), Error::None, 5},
             {"PlusAllowed", "+.5", kAllowed, 0, decimal(5, -1), Error::None, 3},
             {"MinusZeroIsZero", "-0.000", kAllowed, 0, decimal(0), Error::None, 6},
             {"SignAlone", "-", kAllowed, 0, {}, Error::NotANumber, 0},
             {"PointAlone", ".", kRefused, 0, {}, Error::NotANumber, 0},
             {"Empty", "", kAllowed, 0, {}, Error::NotANumber, 0},
             {"MicrosecondsOfASuffix", "20", kAllowed, -6, decimal(2, -5), Error::None, 2},
             {"RatioAsPercent", "0.55", kAllowed, 2, decimal(55), Error::None, 4},
             {"HighestMagnitude", "1", kAllowed, 30, decimal(1, 30), Error::None, 1},
             {"PastTheHighestMagnitude", "10", kAllowed, 30, {}, Error::OutOfRange, 0},
             {"LowestMagnitude", "1", kAllowed, -30, decimal(1, -30), Error::None, 1},
             {"PastTheLowestMagnitude", "0.0001e-27", kRefused, 0, {}, Error::OutOfRange, 0},
             {"ZeroAtAnyPower", "0", kAllowed, 1000000, decimal(0), Error::None, 1},
             {"FarPowerOverflowsNothing", "1", kAllowed, 2147483000, {}, Error::OutOfRange, 0},
             {"EighteenDigits", "123456789012345678000", kRefused, 0,
              decimal(123456789012345678, 3), Error::None, 21},
             {"NineteenDigits", "1234567890123456789", kRefused, 0, {}, Error::TooManyDigits, 0},
             {"NineteenWithZerosBetween",
              "1.00000000000000000001",
              kRefused,
              0,
              {},
              Error::TooManyDigits,
              0},
             {"WrittenExponentFarOut", "1e79", kRefused, 0, {}, Error::OutOfRange, 0},
         }) {
        SCOPED_TRACE(c.name);
        const DecimalText read = readDecimal(c.text, c.sign, c.powerOfTen);
        EXPECT_EQ(read.error, c.error);
        // Value and length are checked only after a successful read; for a refused text these rows
        // promise nothing about either.
        if (c.error == Error::None) {
            EXPECT_EQ(read.value, c.value) << decimalNumberText(read.value);
            EXPECT_EQ(read.length, c.length);
        }
    }
}

// Two decimals of every exponent and sign, and ones that align past 64 bits.
TEST(Decimal, ComparisonIsExactWhateverTheExponents) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Several rows cannot be settled by aligning in 64 bits: 10 on the exponent -18 is 10^19, past
    // 2^63. Others differ only in the nineteenth digit, where kMax and kMax - 1 would become the
    // same double.
    const struct {
        const char* name;
        Decimal a;
        Decimal b;
        std::strong_ordering order;
    } cases[] = {
        {"EqualOnDifferentExponents", decimal(5500, -2), decimal(55), std::strong_ordering::equal},
        {"ZeroAgainstZero", decimal(0), decimal(0, 30), std::strong_ordering::equal},
        {"ZeroBelowTheSmallestPositive", decimal(0), decimal(1, -30), std::strong_ordering::less},
        {"ZeroAboveTheSmallestNegative", decimal(0), decimal(-1, -30),
         std::strong_ordering::greater},
        {"NegativeBelowPositive", decimal(-1, 30), decimal(1, -30), std::strong_ordering::less},
        {"LargerMagnitudeWins", decimal(1, 1), decimal(999999999999999999, -18),
         std::strong_ordering::greater},
        {"LargerNegativeMagnitudeIsLess", decimal(-1, 1), decimal(-999999999999999999, -18),
         std::strong_ordering::less},
        {"LastOfNineteenDigits", decimal(kMax, -19), decimal(kMax - 1, -19),
         std::strong_ordering::greater},
        // 93e17 on the other's exponent is 9.3e18, past 2^63.
        {"AlignedPastSixtyFourBits", decimal(kMax), decimal(93, 17), std::strong_ordering::less},
        {"OneDigitAgainstNineteen", decimal(1, 19), decimal(kMax), std::strong_ordering::greater},
        {"LowestSignificand", decimal(kMin), decimal(kMin + 1), std::strong_ordering::less},
        {"OnePartInTenToTheEighteen", decimal(1000000000000000001, -18), decimal(1),
         std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare(c.a, c.b), c.order);
        // Comparing zero with an ordering reverses it, less becoming greater and equal staying
        // equal, so each row also checks the swapped operands.
        EXPECT_EQ(compare(c.b, c.a), 0 <=> c.order);
    }
}

TEST(ExactValues, ComparisonAtTheEdges) {
    // The low count comes first: 11 high of 9 + 11 is 55 %.
    const ExactValue fiftyFive = *exactDutyPercent(9, 11);
    EXPECT_EQ(compare(fiftyFive, decimal(55)), std::strong_ordering::equal);
    // The two nearest limits differ from 55 by 1e-14, about the error a calculation in doubles
    // could bring, so only an exact comparison is sure to put both on the right side.
    EXPECT_EQ(compare(fiftyFive, decimal(5500000000000001, -14)), std::strong_ordering::less);
    EXPECT_EQ(compare(fiftyFive, decimal(5499999999999999, -14)), std::strong_ordering::greater);
    EXPECT_EQ(compare(fiftyFive, decimal(-55)), std::strong_ordering::greater);
    EXPECT_EQ(compare(fiftyFive, decimal(0)), std::strong_ordering::greater);
    EXPECT_EQ(compare(fiftyFive, decimal(1, 30)), std::strong_ordering::less);
    EXPECT_EQ(compare(fiftyFive, decimal(1, -30)), std::strong_ordering::greater);
    // A pulse count of zero is a real reading of 0 s, unlike a period count of zero, which has no
    // value.
    EXPECT_EQ(compare(exactPulseSeconds(0), decimal(0)), std::strong_ordering::equal);
    EXPECT_EQ(compare(exactPulseSeconds(0), decimal(1, -30)), std::strong_ordering::less);
    EXPECT_EQ(compare(exactPulseSeconds(0), decimal(-1, -30)), std::strong_ordering::greater);
    // The slowest frequency, 125 MHz / (2^32 - 1), against limits of 19 digits.
    const ExactValue slowest = *exactFrequencyHz(UINT32_MAX);
    EXPECT_EQ(compare(slowest, decimal(2910383046, -11)), std::strong_ordering::greater);
    EXPECT_EQ(compare(slowest, decimal(2910383047, -11)), std::strong_ordering::less);
    // These two limits are neighbours at twenty decimal places, and the fraction lies strictly
    // between them, so it can equal neither.
    EXPECT_EQ(compare(slowest, decimal(2910383046350996719, -20)), std::strong_ordering::greater);
    EXPECT_EQ(compare(slowest, decimal(2910383046350996720, -20)), std::strong_ordering::less);
}

TEST(ExactValues, NoSignalHasNoValue) {
    EXPECT_FALSE(exactFrequencyHz(0));
    // Without high counts there is no duty, even though the low count is 7.
    EXPECT_FALSE(exactDutyPercent(7, 0));
    EXPECT_FALSE(exactPeriodSeconds(0));
}

// A period count is its ticks of 8 ns exactly, the longest one too, and
// lies between the decimals a nanosecond either side.
TEST(ExactValues, EveryPeriodCountIsItsDecimal) {
    // The counter is 64 bits wide because a 32-bit one would wrap at UINT32_MAX and never end the
    // loop. Every count up to 100000 is tried, then strides of 999983 sample the rest.
    for (uint64_t ticks = 1; ticks <= UINT32_MAX; ticks += ticks < 100000 ? 1 : 999983) {
        const ExactValue value = *exactPeriodSeconds(static_cast<uint32_t>(ticks));
        // The longest count times 8 is 34359738360, which needs more than 32 bits.
        const auto ns = static_cast<int64_t>(ticks * 8);
        ASSERT_EQ(compare(value, decimal(ns, -9)), std::strong_ordering::equal) << ticks;
        ASSERT_EQ(compare(value, decimal(ns + 1, -9)), std::strong_ordering::less) << ticks;
        ASSERT_EQ(compare(value, decimal(ns - 1, -9)), std::strong_ordering::greater) << ticks;
    }
    // The strides go from 4294027002 past the end, so the longest count needs its own check.
    EXPECT_EQ(compare(*exactPeriodSeconds(UINT32_MAX), decimal(3435973836, -8)),
              std::strong_ordering::equal);
}

// Every pulse count equals its decimal in microseconds, and lies between the
// decimals one microsecond either side.
TEST(ExactValues, EveryPulseCountIsItsDecimal) {
    // Wider than the count it stands for: a uint16_t would wrap to 0 after 65535 and loop forever.
    for (uint32_t count = 0; count <= UINT16_MAX; ++count) {
        const ExactValue value = exactPulseSeconds(static_cast<uint16_t>(count));
        const auto us = static_cast<int64_t>(count * 8);
        ASSERT_EQ(compare(value, decimal(us, -6)), std::strong_ordering::equal) << count;
        ASSERT_EQ(compare(value, decimal(us + 1, -6)), std::strong_ordering::less) << count;
        ASSERT_EQ(compare(value, decimal(us - 1, -6)), std::strong_ordering::greater) << count;
    }
}

// Every duty of up to 1000 counts that is a decimal of at most two places
// equals it, as does every frequency that is a whole number of Hz.
TEST(ExactValues, EveryDecimalReadingEqualsItsDecimal) {
    for (uint16_t total = 1; total <= 1000; ++total) {
        for (uint16_t high = 1; high <= total; ++high) {
            // Keeps the duties that are whole hundredths of a percent: 11 of 20 gives 110000 % 20
            // = 0 and the decimal 5500e-2, while 1 of 3 leaves a remainder and is skipped.
            if (high * 10000 % total == 0) {
                const Decimal hundredths = decimal(high * 10000 / total, -2);
                ASSERT_EQ(compare(*exactDutyPercent(static_cast<uint16_t>(total - high), high),
                                  hundredths),
                          std::strong_ordering::equal)
                    << high << "/" << total;
            }
        }
    }
    for (uint32_t period = 1; period <= 1'000'000; ++period) {
        // Only divisors of the clock rate give whole hertz, so the integer division below loses
        // nothing: 1250 gives 100000.
        if (125'000'000 % period == 0) {
            ASSERT_EQ(compare(*exactFrequencyHz(period), decimal(125'000'000 / period)),
                      std::strong_ordering::equal)
                << period;
        }
    }
}

TEST(ExactValues, RoundedToSignificantDigitsInTheDirectionAsked) {
    const ExactValue third{1, 3};
    EXPECT_EQ(roundedDecimal(third, 10, Rounding::Down), decimal(3333333333, -10));
    EXPECT_EQ(roundedDecimal(third, 10, Rounding::Up), decimal(3333333334, -10));
    EXPECT_EQ(roundedDecimal(*exactDutyPercent(9, 11), 10, Rounding::Up), decimal(55));
    // The value is 99.999999999, eleven nines; rounding up at ten digits carries through all of
    // them to 100.
    EXPECT_EQ(roundedDecimal({99999999999, 1000000000}, 10, Rounding::Up), decimal(100));
    EXPECT_EQ(roundedDecimal(*exactFrequencyHz(1249), 10, Rounding::Up), decimal(1000800641, -4));
    EXPECT_EQ(roundedDecimal(*exactFrequencyHz(1249), 10, Rounding::Down), decimal(1000800640, -4));
    // The next digit is 9, so rounding to nearest would end in 672; Down has to cut it instead.
    EXPECT_EQ(roundedDecimal(*exactFrequencyHz(UINT32_MAX), 18, Rounding::Down),
              decimal(291038304635099671, -19));
    // Zero has no significant digit to round at, and Up must leave it at zero.
    EXPECT_EQ(roundedDecimal(exactPulseSeconds(0), 10, Rounding::Up), decimal(0));
}

} // namespace
