// Numbers, units and booleans as the commands take them, without a socket.
#include "server/NumericParameter.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace {

using namespace brenlow::server;
using Kind = NumericParameter::Kind;

// Both parameterized tests over this table read the same row. A nonzero error decides first; only
// then do kind and value count. The helpers below fill the members by position, so reordering them
// here means changing the helpers too.
struct NumberRow {
    std::string name;
    std::string text;
    Unit unit = Unit::None;
    // The value, or the kind of a named limit; the error code otherwise.
    std::optional<double> value;
    Kind kind = Kind::Value;
    // Zero marks a row that must parse, so a failing row needs a nonzero code.
    int error = 0;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of NumberRow;
// without it a failure would show the row as raw bytes.
void PrintTo(const NumberRow& row, std::ostream* os) {
    *os << row.name;
}

// The number is in the base unit, not the one written: "5 ms" goes with 5e-3 and "100 kHz" with
// 1e5.
NumberRow value(std::string name, std::string text, Unit unit, double number) {
    return {std::move(name), std::move(text), unit, number, Kind::Value, 0};
}
// The 0.0 only fills the slot, as the tests compare a value for Kind::Value alone.
NumberRow limit(std::string name, std::string text, Kind kind) {
    return {std::move(name), std::move(text), Unit::Second, 0.0, kind, 0};
}
// The value stays empty, so a test must return on the error before it dereferences value.
NumberRow error(std::string name, std::string text, Unit unit, int code) {
    return {std::move(name), std::move(text), unit, std::nullopt, Kind::Value, code};
}

// Holds no state. Each row added to the table runs through every TEST_P of this fixture, so it has
// to suit parseNumericParameter and parseNumberText alike.
class Numbers : public testing::TestWithParam<NumberRow> {};

// A value compares exactly: "20 us" must be the double of "20E-6", so that a
// period in seconds rounds to the same tick whichever way it is written.
TEST_P(Numbers, ValueLimitOrError) {
    const NumberRow& row = GetParam();
    const auto parsed = parseNumericParameter(row.text, row.unit);
    if (row.error != 0) {
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, row.error);
        return;
    }
    // gtest evaluates the streamed detail only when the assertion fails, so std::get<ScpiError>
    // cannot throw for a row that parsed.
    ASSERT_TRUE(std::holds_alternative<NumericParameter>(parsed))
        << std::get<ScpiError>(parsed).detail;
    const auto& number = std::get<NumericParameter>(parsed);
    EXPECT_EQ(number.kind, row.kind);
    if (row.kind == Kind::Value) {
        EXPECT_EQ(number.value, *row.value);
    }
}

// The digits as written, for a reader that keeps them all: the same number
// as the double, the same limits, the same errors.
TEST_P(Numbers, TextKeepsTheSameNumber) {
    const NumberRow& row = GetParam();
    const auto parsed = parseNumberText(row.text, row.unit);
    if (row.error != 0) {
        // A double's own bounds are no error of the text.
        if (row.name != "BeyondADouble") {
            // "1E1000000" still has to fail here, unlike "1e999", which is left out because
            // mantissa and power are kept apart.
            ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
            EXPECT_EQ(std::get<ScpiError>(parsed).code, row.error);
        }
        // Also leaves for BeyondADouble, whose row has no value to compare with below.
        return;
    }
    ASSERT_TRUE(std::holds_alternative<NumberText>(parsed)) << std::get<ScpiError>(parsed).detail;
    const auto& number = std::get<NumberText>(parsed);
    EXPECT_EQ(number.kind, row.kind);
    if (row.kind == Kind::Value) {
        std::string mantissa(number.mantissa);
        // Joining the two parts again must give the very double of the table: "1.5ks" splits into
        // "1.5" and 3, and "1.5e3" reads as 1500.
        EXPECT_EQ(std::stod(mantissa + "e" + std::to_string(number.powerOfTen)), *row.value);
        // With a start position of 0, rfind can match only at the front, so this is a starts-with
        // test; anything else gives npos.
        EXPECT_EQ(row.text.rfind(mantissa, 0), 0u) << "the mantissa is the text's front";
    }
}

// The power is the written exponent plus that of the suffix: "2.5E1 us" gives 1 - 6 = -5. The
// mantissa keeps its sign and digits as typed, so "+.5" is not tidied to "0.5".
TEST(NumberTexts, MantissaAndPowerOfTen) {
    for (const auto& [text, unit, mantissa, power] :
         std::vector<std::tuple<std::string, Unit, std::string, int>>{
             {"20 us", Unit::Second, "20", -6},
             {"+.5", Unit::None, "+.5", 0},
             {"-1.5 E +3", Unit::None, "-1.5", 3},
             {"2.5E1 us", Unit::Second, "2.5", -5},
             {"1EXHZ", Unit::Hertz, "1", 18},
             {"99.99999999 kHz", Unit::Hertz, "99.99999999", 3},
             {"1 MHZ", Unit::Hertz, "1", 6}}) {
        SCOPED_TRACE(text);
        const auto parsed = parseNumberText(text, unit);
        // A failed ASSERT ends the whole test, so the rows after it are not tried; the trace tells
        // which text it was.
        ASSERT_TRUE(std::holds_alternative<NumberText>(parsed));
        EXPECT_EQ(std::get<NumberText>(parsed).mantissa, mantissa);
        EXPECT_EQ(std::get<NumberText>(parsed).powerOfTen, power);
    }
}

constexpr Unit kNone = Unit::None;
constexpr Unit kSecond = Unit::Second;
constexpr Unit kHertz = Unit::Hertz;

// The codes part three failures: -102 for text that does not parse, -131 for a suffix that does
// not fit the unit, -138 for a suffix where no unit is taken. M depends on the unit: "5 MS" is
// 5e-3 seconds, but "1 MHZ" is 1e6 hertz, while MA is mega for both. An E counts as an exponent
// only with digits after it, so "1E3HZ" is 1000 and "1EXHZ" is 1e18. gtest needs the case names to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Parameters, Numbers,
    testing::Values(
        value("Nr1", "1250", kNone, 1250), value("Nr3", "1.2E-5", kNone, 1.2e-5),
        value("PlusAndPointFirst", "+.5", kNone, 0.5), value("MinusNr2", "-2.75", kNone, -2.75),
        value("PointLast", "5.", kNone, 5), value("LowerCaseExponent", "1e3", kNone, 1000),
        value("SpaceAroundTheExponent", "1.5 E +3", kNone, 1500),
        error("Infinity", "inf", kNone, -102), error("NotANumber", "nan", kNone, -102),
        error("BeyondADouble", "1e999", kNone, -102),
        error("ExponentOfSevenDigits", "1E1000000", kNone, -102),
        error("PlusThenMinus", "+-1E-5", kSecond, -102), error("MinusThenPlus", "-+1", kNone, -102),
        error("SignAlone", "-", kNone, -102), error("PointAlone", ".", kNone, -102),
        error("TwoPoints", "1.5.3", kNone, -102),
        error("DigitsAfterTheSpace", "1 000", kNone, -102),
        error("ExponentWithoutDigitsIsASuffix", "1E+", kNone, -102),
        value("Microseconds", "20 us", kSecond, 20e-6),
        value("MicrosecondsWithoutSpace", "20US", kSecond, 2e-5),
        value("Seconds", "1 s", kSecond, 1), value("Milliseconds", "5 ms", kSecond, 5e-3),
        value("MillisecondsInCapitals", "5 MS", kSecond, 5e-3),
        value("Nanoseconds", "100 ns", kSecond, 100e-9),
        value("Kiloseconds", "1.5ks", kSecond, 1500), value("MegaIsMA", "2 MAS", kSecond, 2e6),
        value("ExponentAndSuffix", "2.5E1 us", kSecond, 25e-6),
        value("Kilohertz", "100 kHz", kHertz, 1e5), value("Hertz", "50 HZ", kHertz, 50),
        value("MHzIsMegahertz", "1 MHZ", kHertz, 1e6),
        value("MHzIsMegahertzInAnyCase", "1.5 mhz", kHertz, 1.5e6),
        value("MAHzIsMegahertzToo", "1 MAHZ", kHertz, 1e6),
        value("Gigahertz", "1 GHz", kHertz, 1e9), value("ExaAfterAnE", "1EXHZ", kHertz, 1e18),
        value("ExponentBeforeTheSuffix", "1E3HZ", kHertz, 1000),
        error("SecondsForAFrequency", "20 us", kHertz, -131),
        error("HertzForATime", "100 kHz", kSecond, -131),
        error("MegohmForAFrequency", "1 MOHM", kHertz, -131),
        error("UnknownMultiplier", "5 xs", kSecond, -131),
        error("SuffixOnACount", "1 s", kNone, -138),
        error("SuffixWithADigit", "1 s2", kSecond, -102), limit("Minimum", "MIN", Kind::Minimum),
        limit("MinimumLongForm", "minimum", Kind::Minimum), limit("Maximum", "Max", Kind::Maximum),
        limit("Default", "DEFAULT", Kind::Default),
        error("NeitherShortNorLong", "MINI", kSecond, -102)),
    rowName<NumberRow>);

// Here the presence of value, not the error code, tells a passing row from a failing one; passing
// rows leave error out.
struct WholeRow {
    std::string name;
    std::string text;
    std::optional<int64_t> value;
    int error = 0;
};

void PrintTo(const WholeRow& row, std::ostream* os) {
    *os << row.name;
}

class RoundedIntegers : public testing::TestWithParam<WholeRow> {};

TEST_P(RoundedIntegers, RoundedOrError) {
    const WholeRow& row = GetParam();
    const auto parsed = parseRoundedInteger(row.text);
    // Tests whether a value is present, not whether it is nonzero, so a row expecting 0 would
    // still count as a passing one.
    if (row.value) {
        ASSERT_TRUE(std::holds_alternative<int64_t>(parsed)) << std::get<ScpiError>(parsed).detail;
        EXPECT_EQ(std::get<int64_t>(parsed), *row.value);
    } else {
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, row.error);
    }
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while 1.4 gives 1. "#H40"
// is 4 * 16 = 64 and "#B101" is 4 + 1 = 5. "1E20" is a well-formed number but exceeds the int64_t
// maximum of about 9.2E18, and is refused rather than clamped.
INSTANTIATE_TEST_SUITE_P(
    Parameters, RoundedIntegers,
    testing::Values(WholeRow{"Nr1", "1250", 1250}, WholeRow{"Nr3", "1.25E3", 1250},
                    WholeRow{"BelowAHalf", "1.4", 1}, WholeRow{"HalfAwayFromZero", "2.5", 3},
                    WholeRow{"NegativeHalfAwayFromZero", "-2.5", -3},
                    WholeRow{"Hexadecimal", "#H40", 64}, WholeRow{"Binary", "#B101", 5},
                    WholeRow{"BadHexDigit", "#HFG", std::nullopt, -102},
                    WholeRow{"TooLarge", "1E20", std::nullopt, -102},
                    WholeRow{"Suffix", "5 s", std::nullopt, -138},
                    WholeRow{"Text", "ten", std::nullopt, -102}),
    rowName<WholeRow>);

// Has no error member because every failing row expects the same -102.
struct BooleanRow {
    std::string name;
    std::string text;
    std::optional<bool> value;
};

void PrintTo(const BooleanRow& row, std::ostream* os) {
    *os << row.name;
}

class Booleans : public testing::TestWithParam<BooleanRow> {};

TEST_P(Booleans, OnOffOrSyntaxError) {
    const BooleanRow& row = GetParam();
    const auto parsed = parseBooleanParameter(row.text);
    // Asks whether an expectation is present; "Off" holds false and still belongs in this branch.
    if (row.value) {
        ASSERT_TRUE(std::holds_alternative<bool>(parsed));
        EXPECT_EQ(std::get<bool>(parsed), *row.value);
    } else {
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, -102);
    }
}

// Numbers are rounded to an integer first, and any nonzero result is true: 0.4 becomes 0 and
// false, 0.5 becomes 1 and -0.6 becomes -1, both true. Empty text is an error, not false.
INSTANTIATE_TEST_SUITE_P(
    Parameters, Booleans,
    testing::Values(
        BooleanRow{"On", "ON", true}, BooleanRow{"OnLowerCase", "on", true},
        BooleanRow{"Off", "Off", false}, BooleanRow{"One", "1", true},
        BooleanRow{"Zero", "0", false}, BooleanRow{"Two", "2", true},
        BooleanRow{"RoundsToZero", "0.4", false}, BooleanRow{"RoundsAwayFromZero", "0.5", true},
        BooleanRow{"NegativeRoundsToMinusOne", "-0.6", true}, BooleanRow{"Nr3One", "1.0E0", true},
        BooleanRow{"NoWord", "MAYBE", std::nullopt}, BooleanRow{"OnTwice", "ONN", std::nullopt},
        BooleanRow{"Empty", "", std::nullopt}),
    rowName<BooleanRow>);

// A number or another word gets -224 here, not the -102 of the parsers above. std::get throws if
// the result holds the other alternative, which gtest reports as a failure.
TEST(LimitNames, OnlyMinimumMaximumAndDefault) {
    EXPECT_EQ(std::get<Kind>(parseLimitName("MAX")), Kind::Maximum);
    EXPECT_EQ(std::get<Kind>(parseLimitName("def")), Kind::Default);
    EXPECT_EQ(std::get<ScpiError>(parseLimitName("5")).code, -224);
    EXPECT_EQ(std::get<ScpiError>(parseLimitName("ON")).code, -224);
}

} // namespace
