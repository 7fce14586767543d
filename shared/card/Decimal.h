// Exact decimal numbers, for limits on the card's values: a limit written as
// "99.9" or "1e5" is that number, not the binary fraction nearest to it, so a
// reading that lies exactly on it can be told from one just beside it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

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

} // namespace brenlow
