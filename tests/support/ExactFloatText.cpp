#include "support/ExactFloatText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace exact {

namespace {

// A finite value as decimal digits: |value| = 0.digits x 10^point, digits
// without leading or trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

// As many significant digits as value's exact expansion can have. value is
// f x 2^e with f below 2^53: for e < 0 its digits are those of f x 5^-e, for
// e >= 0 those of f x 2^e, so fewer than 17 + 0.7 |e|. No double needs more
// than 767. Asking to_chars for all of them, and no more, keeps the fuzz that
// runs this for every count of the card quick under the sanitizers.
int ExactDigits(double value) {
    constexpr int kMostDigits = 770;
    int exponent = 0;
    std::frexp(value, &exponent);
    const int binaryExponent = std::abs(exponent - 53);
    return std::min(kMostDigits, 17 + (7 * binaryExponent + 9) / 10);
}

// The exact decimal expansion of value. to_chars writes all of its digits
// exactly (the same digits as glibc's printf, but independent of the C locale
// that Qt sets from the environment), so nothing is rounded yet: every
// rounding below is done once, in decimal.
Decimal ExactDecimal(double value) {
    std::array<char, 770 + 16> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::scientific, ExactDigits(value));

    Decimal result;
    result.negative = std::signbit(value);
    const char* p = buffer.data();
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            result.digits.push_back(*p);
        }
    }
    int exponent = 0;
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, written.ptr, exponent);
    result.point = exponent + 1;

    const auto first = result.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        result.digits.clear();
        result.point = 0;
        return result;
    }
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

void StripTrailingZeros(Decimal& number) {
    const auto last = number.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        number.digits.clear();
        number.point = 0;
    } else {
        number.digits.erase(last + 1);
    }
}

// Keeps the first `keep` digits (keep may be zero or negative: the rounding
// position lies left of the first digit), rounding half away from zero. Half
// away from zero only needs the first dropped digit: 5 or more rounds up,
// whatever follows.
void RoundAt(Decimal& number, int keep) {
    const int length = static_cast<int>(number.digits.size());
    if (keep >= length) {
        return;
    }
    if (keep < 0) {
        number.digits.clear();
        number.point = 0;
        return;
    }
    const bool up = number.digits[static_cast<size_t>(keep)] >= '5';
    number.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && number.digits[static_cast<size_t>(i)] == '9'; --i) {
            number.digits[static_cast<size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++number.digits[static_cast<size_t>(i)];
        } else {
            number.digits.insert(number.digits.begin(), '1');
            ++number.point;
        }
    }
    StripTrailingZeros(number);
}

// Every float text starts from the value rounded to 15 significant digits,
// the digits a double is guaranteed to carry, so that 0.1 * 3 prints as 0.3
// and a fixed rounding afterwards never sees binary noise.
Decimal SignificantDecimal(double value) {
    constexpr int kSignificantDigits = 15;
    Decimal number = ExactDecimal(value);
    RoundAt(number, kSignificantDigits);
    return number;
}

char DigitAt(const Decimal& number, int index) {
    if (index < 0 || index >= static_cast<int>(number.digits.size())) {
        return '0';
    }
    return number.digits[static_cast<size_t>(index)];
}

// Positional notation with exactly `decimals` fraction digits. No sign for a
// value that came out as zero, so -0 prints as 0.
std::string Positional(const Decimal& number, int decimals, std::string_view decimalSep) {
    std::string text;
    if (number.negative && !number.digits.empty()) {
        text.push_back('-');
    }
    if (number.point <= 0) {
        text.push_back('0');
    } else {
        for (int i = 0; i < number.point; ++i) {
            text.push_back(DigitAt(number, i));
        }
    }
    if (decimals > 0) {
        text.append(decimalSep);
        for (int i = 0; i < decimals; ++i) {
            text.push_back(DigitAt(number, number.point + i));
        }
    }
    return text;
}

std::string NonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

} // namespace

std::string generalFloatText(double value, std::string_view decimalSep) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    const Decimal number = SignificantDecimal(value);
    const int fractionDigits = static_cast<int>(number.digits.size()) - number.point;
    return Positional(number, fractionDigits > 0 ? fractionDigits : 0, decimalSep);
}

std::string fixedFloatText(double value, int decimals, std::string_view decimalSep) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    if (decimals < 0) {
        decimals = 0;
    }
    Decimal number = SignificantDecimal(value);
    RoundAt(number, number.point + decimals);
    return Positional(number, decimals, decimalSep);
}

} // namespace exact
