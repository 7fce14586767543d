// Exact decimal numbers, for limits on the card's values: a limit written as
// "99.9" or "1e5" is that number, not the binary fraction nearest to it, so a
// reading that lies exactly on it can be told from one just beside it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brenlow {

// significand * 10^exponent. Made by decimal(), never with a trailing zero in
// the significand, so equal numbers compare equal; zero has exponent 0.
struct Decimal {
    int64_t significand = 0;
    int exponent = 0;

    bool operator==(const Decimal&) const = default;
};

Decimal decimal(int64_t significand, int exponent = 0);

// Exact results; nothing when one needs more than a 64-bit significand.
std::optional<Decimal> sum(Decimal a, Decimal b);
std::optional<Decimal> difference(Decimal a, Decimal b);
std::optional<Decimal> product(Decimal a, Decimal b);

// a against b, exactly, whatever their exponents.
std::strong_ordering compare(Decimal a, Decimal b);

// Every digit, without an exponent, "." as decimal point: "99900",
// "0.00004", "-4.5".
std::string decimalNumberText(Decimal value);

// A decimal read from text has at most this many significant digits, and
// its magnitude lies within 10^-kMaxDecimalMagnitude to
// 10^kMaxDecimalMagnitude: far past what the card measures, and small enough
// for the limits' exact arithmetic.
inline constexpr int kMaxDecimalDigits = 18;
inline constexpr int kMaxDecimalMagnitude = 30;

// Whether a number may carry a sign: a rule's figures are magnitudes, and
// there a '-' is an error of its own; an instrument's numbers may have one.
enum class DecimalSign { Refused, Allowed };

struct DecimalText {
    enum class Error { None, NotANumber, Negative, TooManyDigits, OutOfRange };
    Decimal value;
    Error error = Error::None;
    // The bytes of the text the number takes; what follows is the reader's.
    std::size_t length = 0;
};

// The number at the front of text, read exactly, times 10^powerOfTen:
// digits with an optional point and an optional exponent ("1e5", "2.5E-3",
// ".5", "5."). With DecimalSign::Allowed one '+' or '-' may come first; with
// Refused a leading '-' is Error::Negative. More significant digits than
// kMaxDecimalDigits, or a magnitude past kMaxDecimalMagnitude either way,
// are errors, not roundings. Allocates nothing.
DecimalText readDecimal(std::string_view text, DecimalSign sign = DecimalSign::Refused,
                        int powerOfTen = 0);

} // namespace brenlow
