#include "card/ExactValues.h"

#include "card/CardRegisters.h"

#include <array>
#include <cstddef>

namespace brenlow {

namespace {

// Products of a count with a power of ten need more than 64 bits.
__extension__ typedef unsigned __int128 Wide;

// 10^0 to 10^38, the most 128 bits hold, looked up: the instrument
// compares every line of every reading with two limits.
constexpr std::array<Wide, 39> kPowersOfTen = [] {
    std::array<Wide, 39> powers{};
    Wide power = 1;
    for (Wide& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

Wide powerOfTen(int power) {
    return kPowersOfTen[static_cast<std::size_t>(power)];
}

// The m with 10^m <= value < 10^(m+1), for a value above 0: between -13 and
// 12 for fractions of numbers below 2^40, so no product here overflows.
int magnitude(ExactValue value) {
    const Wide numerator = value.numerator;
    const Wide denominator = value.denominator;
    int m = 0;
    if (numerator >= denominator) {
        while (numerator >= denominator * powerOfTen(m + 1)) {
            ++m;
        }
    } else {
        while (numerator * powerOfTen(-m) < denominator) {
            --m;
        }
    }
    return m;
}

int digitCount(uint64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

std::optional<ExactValue> exactFrequencyHz(uint32_t periodTicks) {
    if (periodTicks == 0) {
        return std::nullopt;
    }
    return ExactValue{kClockHz, periodTicks};
}

std::optional<ExactValue> exactDutyPercent(uint16_t dutyLow, uint16_t dutyHigh) {
    if (dutyHigh == 0) {
        return std::nullopt;
    }
    return ExactValue{uint64_t{dutyHigh} * 100, uint64_t{dutyLow} + dutyHigh};
}

ExactValue exactPulseSeconds(uint16_t count) {
    return {uint64_t{count} * kPulseStepMicroseconds, 1'000'000};
}

std::optional<ExactValue> exactPeriodSeconds(uint32_t periodTicks) {
    if (periodTicks == 0) {
        return std::nullopt;
    }
    return ExactValue{periodTicks, kClockHz};
}

std::strong_ordering compare(ExactValue value, Decimal limit) {
    // A value is never below 0.
    if (limit.significand < 0) {
        return std::strong_ordering::greater;
    }
    if (limit.significand == 0 || value.numerator == 0) {
        return (value.numerator != 0) <=> (limit.significand != 0);
    }
    const auto significand = static_cast<uint64_t>(limit.significand);
    const int valueMagnitude = magnitude(value);
    const int limitMagnitude = limit.exponent + digitCount(significand) - 1;
    if (valueMagnitude != limitMagnitude) {
        return valueMagnitude <=> limitMagnitude;
    }
    // Of one magnitude, the limit has at most 19 digits from 10^m on, so the
    // cross products stay below 2^40 * 10^19, well inside 128 bits.
    Wide left = value.numerator;
    Wide right = Wide{significand} * value.denominator;
    if (limit.exponent < 0) {
        left *= powerOfTen(-limit.exponent);
    } else {
        right *= powerOfTen(limit.exponent);
    }
    return left == right  ? std::strong_ordering::equal
           : left < right ? std::strong_ordering::less
                          : std::strong_ordering::greater;
}

Decimal roundedDecimal(ExactValue value, int digits, Rounding rounding) {
    if (value.numerator == 0) {
        return {};
    }
    // value / 10^exponent has `digits` digits before the point.
    const int exponent = magnitude(value) - digits + 1;
    Wide numerator = value.numerator;
    Wide denominator = value.denominator;
    if (exponent < 0) {
        numerator *= powerOfTen(-exponent);
    } else {
        denominator *= powerOfTen(exponent);
    }
    Wide significand = numerator / denominator;
    if (rounding == Rounding::Up && numerator % denominator != 0) {
        ++significand;
    }
    return decimal(static_cast<int64_t>(significand), exponent);
}

} // namespace brenlow
