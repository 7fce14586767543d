#include "card/Decimal.h"

#include <utility>

namespace brenlow {

namespace {

// Wide enough for a 64-bit significand moved 19 places and added to another.
__extension__ typedef __int128 Wide;

// Exponents further apart than this leave the coarser term more than 19
// digits on the finer exponent, where the finer term's last digit (never 0)
// stays: no 64-bit significand holds their sum.
constexpr int kMaxAlignment = 19;

// significand * 10^exponent without its trailing zeros, when 64 bits hold it.
std::optional<Decimal> fitted(Wide significand, int exponent) {
    if (significand == 0) {
        return Decimal{};
    }
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    if (significand < INT64_MIN || significand > INT64_MAX) {
        return std::nullopt;
    }
    return Decimal{static_cast<int64_t>(significand), exponent};
}

// a + sign * b, on the finer exponent in 128 bits: the result may fit 64 bits
// where the coarser term alone does not (10^19 - 999999999999999999), or once
// its trailing zeros are gone (5000000000000000005 + 5000000000000000005).
std::optional<Decimal> exactSum(Decimal a, Decimal b, int sign) {
    Wide coarse = a.significand;
    Wide fine = sign * Wide{b.significand};
    int coarseExponent = a.exponent;
    int fineExponent = b.exponent;
    if (coarse == 0 || fine == 0) {
        return coarse == 0 ? fitted(fine, fineExponent) : a;
    }
    if (coarseExponent < fineExponent) {
        std::swap(coarse, fine);
        std::swap(coarseExponent, fineExponent);
    }
    if (coarseExponent - fineExponent > kMaxAlignment) {
        return std::nullopt;
    }
    for (int i = fineExponent; i < coarseExponent; ++i) {
        coarse *= 10;
    }
    return fitted(coarse + fine, fineExponent);
}

} // namespace

Decimal decimal(int64_t significand, int exponent) {
    if (significand == 0) {
        return {};
    }
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    return {significand, exponent};
}

std::optional<Decimal> sum(Decimal a, Decimal b) {
    return exactSum(a, b, 1);
}

std::optional<Decimal> difference(Decimal a, Decimal b) {
    return exactSum(a, b, -1);
}

std::optional<Decimal> product(Decimal a, Decimal b) {
    int64_t significand = 0;
    if (__builtin_mul_overflow(a.significand, b.significand, &significand)) {
        return std::nullopt;
    }
    return decimal(significand, a.exponent + b.exponent);
}

std::string decimalNumberText(Decimal value) {
    // The magnitude's digits: an int64_t's lowest value has no positive twin.
    std::string digits = std::to_string(value.significand);
    const bool negative = digits.front() == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    if (value.exponent >= 0) {
        digits.append(static_cast<size_t>(value.exponent), '0');
    } else {
        const auto decimals = static_cast<size_t>(-value.exponent);
        if (digits.size() <= decimals) {
            digits.insert(0, decimals - digits.size() + 1, '0');
        }
        digits.insert(digits.size() - decimals, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

} // namespace brenlow
