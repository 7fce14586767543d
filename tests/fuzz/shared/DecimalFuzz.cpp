// Exact decimals from any bytes, against 128-bit arithmetic: two decimals
// (a 64-bit significand and an exponent within a byte's range, wider than any
// limit's), a fraction of the card's size and a number of digits. Sums,
// differences and products are exact when they come, and come whenever a
// 64-bit significand holds them; a decimal's text reads back as it; a
// fraction compares with a decimal as exactly, and rounds to the nearest
// decimals of the digits asked on the side asked.
#include "card/Decimal.h"
#include "card/ExactValues.h"
#include "fuzz/FuzzCheck.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using brenlow::Decimal;
using brenlow::ExactValue;
using brenlow::Rounding;
using brenlow::fuzz::check;

__extension__ typedef __int128 Wide;

// The input, read front to back; what it lacks reads as zero bytes.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size) {}

    template <class T> T take() {
        T value{};
        const size_t taken = size_ < sizeof value ? size_ : sizeof value;
        if (taken > 0) {
            std::memcpy(&value, data_, taken);
        }
        data_ += taken;
        size_ -= taken;
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// significand * 10^exponent without trailing zeros, when 64 bits hold it.
std::optional<Decimal> narrowed(Wide significand, int exponent) {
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

// a + sign * b. Exponents more than 19 apart need more than 64 bits: the
// coarser term has more than 19 digits on the finer exponent, below which
// the finer term's last digit (never 0) stays.
std::optional<Decimal> exactSum(Decimal a, Decimal b, int sign) {
    Wide coarse = a.significand;
    Wide fine = sign * Wide{b.significand};
    int coarseExponent = a.exponent;
    int fineExponent = b.exponent;
    if (coarse == 0 || fine == 0) {
        return coarse == 0 ? narrowed(fine, fineExponent) : narrowed(coarse, coarseExponent);
    }
    if (coarseExponent < fineExponent) {
        std::swap(coarse, fine);
        std::swap(coarseExponent, fineExponent);
    }
    if (coarseExponent - fineExponent > 19) {
        return std::nullopt;
    }
    for (int i = fineExponent; i < coarseExponent; ++i) {
        coarse *= 10;
    }
    return narrowed(coarse + fine, fineExponent);
}

std::strong_ordering ordering(Wide left, Wide right) {
    if (left < right) {
        return std::strong_ordering::less;
    }
    return left == right ? std::strong_ordering::equal : std::strong_ordering::greater;
}

// n / d against s * 10^e, as n against d * s * 10^e or n * 10^-e against
// d * s. A side past 128 bits is past the other one.
std::strong_ordering exactCompare(ExactValue value, Decimal limit) {
    Wide left = value.numerator;
    Wide right = Wide{value.denominator} * limit.significand;
    for (int i = 0; i < limit.exponent; ++i) {
        if (__builtin_mul_overflow(right, 10, &right)) {
            return limit.significand > 0 ? std::strong_ordering::less
                                         : std::strong_ordering::greater;
        }
    }
    for (int i = 0; i < -limit.exponent; ++i) {
        if (__builtin_mul_overflow(left, 10, &left)) {
            return std::strong_ordering::greater;
        }
    }
    return ordering(left, right);
}

bool allDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The decimal a text writes, when it is of the form decimalNumberText
// promises: every digit, no exponent, a sign only before a number other than
// 0, no leading zero but the one before a point, no trailing zero after one.
std::optional<Decimal> readBack(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!allDigits(whole) || (whole.size() > 1 && whole.front() == '0') ||
        (point != std::string_view::npos && (!allDigits(fraction) || fraction.back() == '0'))) {
        return std::nullopt;
    }
    std::string digits = std::string(whole) + std::string(fraction);
    int exponent = -static_cast<int>(fraction.size());
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) {
        return negative ? std::nullopt : std::optional<Decimal>(Decimal{});
    }
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.size() > 19) {
        return std::nullopt;
    }
    Wide magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
    }
    return narrowed(negative ? -magnitude : magnitude, exponent);
}

// The place of the leading digit: 0 for 1 to 9.
int magnitude(Decimal value) {
    int place = value.exponent;
    for (Wide rest = value.significand < 0 ? -Wide{value.significand} : value.significand;
         rest >= 10; rest /= 10) {
        ++place;
    }
    return place;
}

void checkArithmetic(Decimal a, Decimal b) {
    check(brenlow::sum(a, b) == exactSum(a, b, 1),
          "a sum is exact, and comes when 64 bits hold it");
    check(brenlow::difference(a, b) == exactSum(a, b, -1),
          "a difference is exact, and comes when 64 bits hold it");
    check(brenlow::product(a, b) ==
              narrowed(Wide{a.significand} * b.significand, a.exponent + b.exponent),
          "a product is exact, and comes when 64 bits hold it");
}

void checkRounding(ExactValue value, int digits, Rounding rounding) {
    const Decimal rounded = brenlow::roundedDecimal(value, digits, rounding);
    const auto order = exactCompare(value, rounded);
    if (rounded.significand == 0) {
        check(order == std::strong_ordering::equal, "only 0 rounds to 0");
        return;
    }
    const int shown = magnitude(rounded) - rounded.exponent + 1;
    check(shown <= digits, "a rounded value has at most the digits asked");
    // One unit in the last place asked; below a power of ten the next
    // decimal down is closer, so the check on that side is the looser one.
    const Decimal unit = brenlow::decimal(1, magnitude(rounded) - digits + 1);
    if (rounding == Rounding::Down) {
        check(order != std::strong_ordering::less, "rounded down is at most the value");
        check(exactCompare(value, *brenlow::sum(rounded, unit)) == std::strong_ordering::less,
              "rounded down is within a unit below the value");
    } else {
        check(order != std::strong_ordering::greater, "rounded up is at least the value");
        check(exactCompare(value, *brenlow::difference(rounded, unit)) ==
                  std::strong_ordering::greater,
              "rounded up is within a unit above the value");
    }
}

// The one reader of decimal texts takes a decimal's text back exactly, with
// a power of ten, whenever it keeps to the reader's bounds, and refuses it
// otherwise; without a sign allowed it refuses every negative one.
void checkReader(Decimal value, int powerOfTen) {
    const std::string text = brenlow::decimalNumberText(value);
    const brenlow::DecimalText read =
        brenlow::readDecimal(text, brenlow::DecimalSign::Allowed, powerOfTen);
    const int digits = magnitude(value) - value.exponent + 1;
    const int place = magnitude(value) + powerOfTen;
    const bool fits = value.significand == 0 || (digits <= brenlow::kMaxDecimalDigits &&
                                                 place <= brenlow::kMaxDecimalMagnitude &&
                                                 place >= -brenlow::kMaxDecimalMagnitude);
    check((read.error == brenlow::DecimalText::Error::None) == fits,
          "a decimal's text is read when it keeps to the bounds");
    if (fits) {
        check(read.length == text.size(), "the whole text is the number");
        check(read.value ==
                  (value.significand == 0
                       ? Decimal{}
                       : brenlow::decimal(value.significand, value.exponent + powerOfTen)),
              "a decimal's text reads back exactly");
    }
    if (value.significand < 0) {
        check(brenlow::readDecimal(text).error == brenlow::DecimalText::Error::Negative,
              "without a sign allowed a negative decimal is refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    const auto aSignificand = bytes.take<int64_t>();
    const auto aExponent = bytes.take<int8_t>();
    const auto bSignificand = bytes.take<int64_t>();
    const auto bExponent = bytes.take<int8_t>();
    // The card's fractions stay below 2^40.
    constexpr uint64_t kFractionBits = (uint64_t{1} << 40) - 1;
    const uint64_t numerator = bytes.take<uint64_t>() & kFractionBits;
    const uint64_t denominator = bytes.take<uint64_t>() & kFractionBits;
    const int digits = 1 + bytes.take<uint8_t>() % 18;
    const Rounding rounding = bytes.take<uint8_t>() % 2 == 0 ? Rounding::Down : Rounding::Up;

    const Decimal a = brenlow::decimal(aSignificand, aExponent);
    const Decimal b = brenlow::decimal(bSignificand, bExponent);
    check(a == narrowed(aSignificand, aExponent), "a decimal is its value without trailing zeros");
    check(readBack(brenlow::decimalNumberText(a)) == a, "a decimal's text reads back as it");
    checkReader(a, bExponent);
    checkArithmetic(a, b);

    const ExactValue value{numerator, denominator == 0 ? 1 : denominator};
    check(brenlow::compare(value, a) == exactCompare(value, a),
          "a fraction compares with a decimal exactly");
    checkRounding(value, digits, rounding);
    return 0;
}
