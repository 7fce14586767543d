#include "card/Decimal.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace brenlow {

namespace {

// Wide enough for the product of two significands, and for a significand
// aligned on a finer exponent, before the result's trailing zeros go: a
// result can fit 64 bits although the way to it does not.
__extension__ typedef __int128 Wide;

std::optional<Wide> timesPowerOfTen(Wide value, int power) {
    for (int i = 0; i < power; ++i) {
        if (__builtin_mul_overflow(value, 10, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<Decimal> narrowed(Wide significand, int exponent) {
    if (significand == 0) {
        return Decimal{};
    }
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    if (significand < std::numeric_limits<int64_t>::min() ||
        significand > std::numeric_limits<int64_t>::max()) {
        return std::nullopt;
    }
    return Decimal{static_cast<int64_t>(significand), exponent};
}

// aSignificand * 10^aExponent + bSignificand * 10^bExponent, without
// trailing zeros in either significand.
std::optional<Decimal> wideSum(Wide aSignificand, int aExponent, Wide bSignificand, int bExponent) {
    if (aSignificand == 0 || bSignificand == 0) {
        return aSignificand == 0 ? narrowed(bSignificand, bExponent)
                                 : narrowed(aSignificand, aExponent);
    }
    // Both on the finer exponent. Where the coarser one leaves 128 bits
    // there, the sum keeps the finer one's last digit, which is not 0, and so
    // needs more than 64 bits.
    if (aExponent < bExponent) {
        std::swap(aSignificand, bSignificand);
        std::swap(aExponent, bExponent);
    }
    const auto aligned = timesPowerOfTen(aSignificand, aExponent - bExponent);
    Wide total = 0;
    if (!aligned || __builtin_add_overflow(*aligned, bSignificand, &total)) {
        return std::nullopt;
    }
    return narrowed(total, bExponent);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The significant digits: decimal() leaves no trailing zero.
int digitCount(Decimal value) {
    // The magnitude unsigned: an int64_t's lowest value has no positive twin.
    uint64_t rest = value.significand < 0 ? 0 - static_cast<uint64_t>(value.significand)
                                          : static_cast<uint64_t>(value.significand);
    int digits = 1;
    for (; rest >= 10; rest /= 10) {
        ++digits;
    }
    return digits;
}

DecimalText failed(DecimalText::Error error) {
    return {{}, error, 0};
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
    return wideSum(a.significand, a.exponent, b.significand, b.exponent);
}

std::optional<Decimal> difference(Decimal a, Decimal b) {
    return wideSum(a.significand, a.exponent, -Wide{b.significand}, b.exponent);
}

std::optional<Decimal> product(Decimal a, Decimal b) {
    return narrowed(Wide{a.significand} * b.significand, a.exponent + b.exponent);
}

std::strong_ordering compare(Decimal a, Decimal b) {
    const int aSign = (a.significand > 0) - (a.significand < 0);
    const int bSign = (b.significand > 0) - (b.significand < 0);
    if (aSign != bSign || aSign == 0) {
        return aSign <=> bSign;
    }
    // Of one sign: the magnitude m with 10^m <= |value| < 10^(m+1) orders
    // them, and within one magnitude the significands aligned on the finer
    // exponent do, which stay below 10^19 * 10^18, far inside 128 bits.
    const auto digits = [](int64_t significand) {
        int count = 1;
        for (Wide rest = significand < 0 ? -Wide{significand} : Wide{significand}; rest >= 10;
             rest /= 10) {
            ++count;
        }
        return count;
    };
    const int aMagnitude = a.exponent + digits(a.significand);
    const int bMagnitude = b.exponent + digits(b.significand);
    std::strong_ordering byMagnitude = aMagnitude <=> bMagnitude;
    if (byMagnitude == std::strong_ordering::equal) {
        const int finer = std::min(a.exponent, b.exponent);
        byMagnitude = *timesPowerOfTen(a.significand < 0 ? -Wide{a.significand} : a.significand,
                                       a.exponent - finer) <=>
                      *timesPowerOfTen(b.significand < 0 ? -Wide{b.significand} : b.significand,
                                       b.exponent - finer);
    }
    return aSign > 0 ? byMagnitude : 0 <=> byMagnitude;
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

DecimalText readDecimal(std::string_view text, DecimalSign sign, int powerOfTen) {
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (sign == DecimalSign::Refused) {
            return failed(text.front() == '-' ? DecimalText::Error::Negative
                                              : DecimalText::Error::NotANumber);
        }
        negative = text.front() == '-';
        ++at;
    }
    int64_t significand = 0;
    int significantDigits = 0;
    int exponent = 0;
    // Zeros not yet taken into the significand: only a later digit other
    // than 0 needs them there, so a long run of trailing zeros still fits.
    int pendingZeros = 0;
    bool anyDigit = false;
    bool afterPoint = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c)) {
            break;
        }
        anyDigit = true;
        if (afterPoint) {
            --exponent;
        }
        if (c == '0') {
            ++pendingZeros;
            continue;
        }
        significantDigits += (significand == 0 ? 0 : pendingZeros) + 1;
        if (significantDigits > kMaxDecimalDigits) {
            return failed(DecimalText::Error::TooManyDigits);
        }
        for (; pendingZeros > 0; --pendingZeros) {
            significand *= 10;
        }
        significand = significand * 10 + (c - '0');
    }
    if (!anyDigit) {
        return failed(DecimalText::Error::NotANumber);
    }
    // Zeros at the end were left out of the significand.
    exponent += pendingZeros;
    if (at + 1 < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t digitsAt = at + 1;
        const bool negativeExponent = text[digitsAt] == '-';
        if (text[digitsAt] == '-' || text[digitsAt] == '+') {
            ++digitsAt;
        }
        if (digitsAt < text.size() && isDigit(text[digitsAt])) {
            int written = 0;
            for (at = digitsAt; at < text.size() && isDigit(text[at]); ++at) {
                written = written * 10 + (text[at] - '0');
                if (written > 2 * kMaxDecimalMagnitude + kMaxDecimalDigits) {
                    return failed(DecimalText::Error::OutOfRange);
                }
            }
            exponent += negativeExponent ? -written : written;
        }
    }
    if (significand == 0) {
        return {{}, DecimalText::Error::None, at};
    }
    // In 64 bits, so that no power of ten given can overflow the sum.
    const int64_t magnitude = int64_t{exponent} + powerOfTen + digitCount({significand, 0}) - 1;
    if (magnitude > kMaxDecimalMagnitude || magnitude < -kMaxDecimalMagnitude) {
        return failed(DecimalText::Error::OutOfRange);
    }
    const Decimal value =
        decimal(negative ? -significand : significand, static_cast<int>(exponent + powerOfTen));
    return {value, DecimalText::Error::None, at};
}

} // namespace brenlow
