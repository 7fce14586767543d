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
    constexpr int kFractionBits = 52;
    constexpr int kExponentBias = 1023 + kFractionBits;
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>(bits >> kFractionBits);
    uint64_t odd = bits & ((uint64_t{1} << kFractionBits) - 1);
    int binaryExponent = 1 - kExponentBias;
    if (biasedExponent != 0) {
        odd |= uint64_t{1} << kFractionBits;
        binaryExponent = biasedExponent - kExponentBias;
    }
    // Dropping the trailing zero bits below only raises the exponent.
    if (binaryExponent > kLargestFivePower || binaryExponent + kFractionBits < -kLargestFivePower) {
        return false;
    }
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
    char* const text = buffer.data();
    if (sixteenDigitTie(magnitude, sixteen, exponent)) {
        const auto written = std::to_chars(text, text + buffer.size(), sixteen / 10 + 1);
        // 10^15 when the first 15 digits were all nines.
        number.count = static_cast<int>(written.ptr - text);
        std::copy(text, written.ptr, number.digits.begin());
        number.point = number.count + exponent + 1;
    } else {
        // d.dddddddddddddde+x: the first digit, the point, 14 more digits, the
        // exponent's sign and its digits.
        constexpr int kMoreDigits = Decimal::kSignificantDigits - 1;
        const auto written = std::to_chars(text, text + buffer.size(), magnitude,
                                           std::chars_format::scientific, kMoreDigits);
        number.digits[0] = text[0];
        std::copy(text + 2, text + 2 + kMoreDigits, number.digits.begin() + 1);
        number.count = Decimal::kSignificantDigits;
        const char* const sign = text + 2 + kMoreDigits + 1;
        int decimalExponent = 0;
        for (const char* digit = sign + 1; digit != written.ptr; ++digit) {
            decimalExponent = decimalExponent * 10 + (*digit - '0');
        }
        number.point = (*sign == '-' ? -decimalExponent : decimalExponent) + 1;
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
// value that came out as zero, so -0 prints as 0. Made at its full length in
// zeros first, then each digit put in its place.
std::string positional(const Decimal& number, int decimals, std::string_view decimalSep) {
    const bool sign = number.negative && number.count > 0;
    const int integerDigits = std::max(number.point, 1);
    const size_t fractionLength =
        decimals > 0 ? decimalSep.size() + static_cast<size_t>(decimals) : 0;
    std::string text((sign ? 1 : 0) + static_cast<size_t>(integerDigits) + fractionLength, '0');
    char* const integer = text.data() + (sign ? 1 : 0);
    char* fraction = nullptr;
    if (sign) {
        text[0] = '-';
    }
    if (decimals > 0) {
        fraction = std::copy(decimalSep.begin(), decimalSep.end(), integer + integerDigits);
    }
    for (int i = 0; i < number.count; ++i) {
        const int place = i - number.point;
        if (place < 0) {
            integer[i] = number.digits[static_cast<size_t>(i)];
        } else if (place < decimals) {
            fraction[place] = number.digits[static_cast<size_t>(i)];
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
