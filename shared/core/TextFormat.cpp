#include "core/TextFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace brenlow {

namespace {

// A finite value rounded to 15 significant digits, the digits a double is
// guaranteed to carry, so that 0.1 * 3 prints as 0.3 and a fixed rounding
// afterwards never sees binary noise: |value| = 0.digits x 10^point, without
// trailing zeros (no digits for zero).
struct Decimal {
    static constexpr int kSignificantDigits = 15;

    bool negative = false;
    std::array<char, kSignificantDigits + 1> digits{};
    int count = 0;
    int point = 0;

    char at(int index) const {
        return index >= 0 && index < count ? digits[static_cast<size_t>(index)] : '0';
    }

    void stripTrailingZeros() {
        while (count > 0 && digits[static_cast<size_t>(count - 1)] == '0') {
            --count;
        }
        if (count == 0) {
            point = 0;
        }
    }
};

constexpr uint64_t kTenToFifteen = 1'000'000'000'000'000;
constexpr uint64_t kTenToSixteen = 10 * kTenToFifteen;

// 5^22 is the largest power of five below 10^16.
constexpr int kLargestFivePower = 22;

constexpr uint64_t powerOfFive(int exponent) {
    uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= 5;
    }
    return power;
}

// When the exact decimal expansion of magnitude (finite, positive) has 16
// significant digits ending in 5, so that it lies exactly halfway between two
// 15-digit decimals, returns them as an integer with magnitude =
// sixteen x 10^exponent. Such a tie is the one case where to_chars (which
// rounds ties to even) and rounding halves away from zero differ.
//
// magnitude is odd x 2^e. For e < 0 it is (odd x 5^-e) x 10^e, and that odd
// integer is its significant digits. For e >= 0 it is an integer whose last
// significant digit can only be odd when e factors of five in odd cancel
// every 2: then it is (odd / 5^e) x 10^e. Either way the digits are an
// integer below 10^16 only when |e| <= 22, which keeps this in 64 bits.
bool sixteenDigitTie(double magnitude, uint64_t& sixteen, int& exponent) {
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    constexpr int kMantissaBits = 53;
    auto odd = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
    binaryExponent -= kMantissaBits;
    const int twos = std::countr_zero(odd);
    odd >>= twos;
    binaryExponent += twos;

    uint64_t digits = 0;
    if (binaryExponent < 0) {
        if (-binaryExponent > kLargestFivePower ||
            __builtin_mul_overflow(odd, powerOfFive(-binaryExponent), &digits)) {
            return false;
        }
    } else {
        if (binaryExponent > kLargestFivePower) {
            return false;
        }
        const uint64_t fives = powerOfFive(binaryExponent);
        if (odd % fives != 0) {
            return false;
        }
        digits = odd / fives;
    }
    if (digits < kTenToFifteen || digits >= kTenToSixteen || digits % 10 != 5) {
        return false;
    }
    sixteen = digits;
    exponent = binaryExponent;
    return true;
}

// Reads the decimal exponent after the 'e' that to_chars writes.
int exponentAfter(const char* e, const char* end) {
    int exponent = 0;
    const char* first = e + 1;
    const bool negative = *first == '-';
    if (*first == '-' || *first == '+') {
        ++first;
    }
    std::from_chars(first, end, exponent);
    return negative ? -exponent : exponent;
}

// to_chars with a precision is exact and correctly rounded on the binary
// value, and independent of the C locale that Qt sets from the environment;
// only its ties go to even, so those are rounded away from zero here.
Decimal significantDecimal(double value) {
    Decimal number;
    number.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return number;
    }

    uint64_t sixteen = 0;
    int exponent = 0;
    std::array<char, 32> buffer{};
    if (sixteenDigitTie(magnitude, sixteen, exponent)) {
        const auto written =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), sixteen / 10 + 1);
        // 10^15 when the first 15 digits were all nines.
        number.count = static_cast<int>(written.ptr - buffer.data());
        std::copy(buffer.data(), written.ptr, number.digits.begin());
        number.point = number.count + exponent + 1;
    } else {
        const auto written =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                          std::chars_format::scientific, Decimal::kSignificantDigits - 1);
        // d.dddddddddddddde+x: the first digit, the point, 14 more digits.
        const char* const text = buffer.data();
        const char* const end = written.ptr;
        const char* const e = std::find(text, end, 'e');
        number.digits[0] = text[0];
        std::copy(text + 2, e, number.digits.begin() + 1);
        number.count = Decimal::kSignificantDigits;
        number.point = exponentAfter(e, end) + 1;
    }
    number.stripTrailingZeros();
    return number;
}

// Keeps the first `keep` digits (keep may be zero or negative: the rounding
// position lies left of the first digit), rounding half away from zero. Half
// away from zero only needs the first dropped digit: 5 or more rounds up,
// whatever follows.
void roundAt(Decimal& number, int keep) {
    if (keep >= number.count) {
        return;
    }
    if (keep < 0) {
        number.count = 0;
        number.point = 0;
        return;
    }
    const bool up = number.digits[static_cast<size_t>(keep)] >= '5';
    number.count = keep;
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && number.digits[static_cast<size_t>(i)] == '9'; --i) {
            number.digits[static_cast<size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++number.digits[static_cast<size_t>(i)];
        } else {
            // Every kept digit was a 9 and is now a 0, so they all go.
            number.digits[0] = '1';
            number.count = 1;
            ++number.point;
        }
    }
    number.stripTrailingZeros();
}

// Positional notation with exactly `decimals` fraction digits. No sign for a
// value that came out as zero, so -0 prints as 0.
std::string positional(const Decimal& number, int decimals, std::string_view decimalSep) {
    std::string text;
    text.reserve(static_cast<size_t>(std::max(number.point, 1) + decimals) + decimalSep.size() + 1);
    if (number.negative && number.count > 0) {
        text.push_back('-');
    }
    if (number.point <= 0) {
        text.push_back('0');
    } else {
        for (int i = 0; i < number.point; ++i) {
            text.push_back(number.at(i));
        }
    }
    if (decimals > 0) {
        text.append(decimalSep);
        for (int i = 0; i < decimals; ++i) {
            text.push_back(number.at(number.point + i));
        }
    }
    return text;
}

std::string nonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

} // namespace

std::string hexText(uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < minDigits) {
        text.insert(0, static_cast<size_t>(minDigits) - text.size(), '0');
    }
    return text;
}

std::string decimalText(int64_t value) {
    return std::to_string(value);
}

std::string generalFloatText(double value, std::string_view decimalSep) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    const Decimal number = significantDecimal(value);
    const int fractionDigits = number.count - number.point;
    return positional(number, fractionDigits > 0 ? fractionDigits : 0, decimalSep);
}

std::string fixedFloatText(double value, int decimals, std::string_view decimalSep) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    if (decimals < 0) {
        decimals = 0;
    }
    Decimal number = significantDecimal(value);
    roundAt(number, number.point + decimals);
    return positional(number, decimals, decimalSep);
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    // value - floor(value) is exact for every double, so the tie test is too.
    const double below = std::floor(value);
    const double fraction = value - below;
    double result = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) {
        result = below + 1.0;
    }
    // Keep the sign of a value that rounds to zero, as nearbyint does.
    return std::copysign(result, value);
}

} // namespace brenlow
