#include "card/Decimal.h"

#include <utility>

namespace brenlow {

namespace {

// 10^18 is the largest power of ten an int64_t holds.
constexpr int kMaxPowerOfTen = 18;

std::optional<int64_t> timesPowerOfTen(int64_t value, int power) {
    if (power > kMaxPowerOfTen) {
        return value == 0 ? std::optional<int64_t>(0) : std::nullopt;
    }
    for (int i = 0; i < power; ++i) {
        if (__builtin_mul_overflow(value, 10, &value)) {
            return std::nullopt;
        }
    }
    return value;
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
    if (a.significand == 0 || b.significand == 0) {
        return a.significand == 0 ? b : a;
    }
    // Both on the finer exponent.
    if (a.exponent < b.exponent) {
        std::swap(a, b);
    }
    const auto aligned = timesPowerOfTen(a.significand, a.exponent - b.exponent);
    int64_t total = 0;
    if (!aligned || __builtin_add_overflow(*aligned, b.significand, &total)) {
        return std::nullopt;
    }
    return decimal(total, b.exponent);
}

std::optional<Decimal> difference(Decimal a, Decimal b) {
    int64_t negated = 0;
    if (__builtin_sub_overflow(int64_t{0}, b.significand, &negated)) {
        return std::nullopt;
    }
    return sum(a, {negated, b.exponent});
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
