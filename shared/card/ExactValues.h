// The physical values of a line's counts as exact fractions, and their exact
// comparison with decimal limits: 11 and 9 duty counts are exactly 55 %, and
// a limit of 55 % holds it, which their double (55.00000000000001) would not.
#pragma once

#include "card/Decimal.h"

#include <compare>
#include <cstdint>
#include <optional>

namespace brenlow {

// numerator / denominator; the denominator is never 0. Both stay below 2^40,
// which the comparisons below rely on; the card's values need 34 bits.
struct ExactValue {
    uint64_t numerator = 0;
    uint64_t denominator = 1;
};

// The clock's rate over the period's ticks, in Hz; nothing for 0 ticks.
std::optional<ExactValue> exactFrequencyHz(uint32_t periodTicks);

// high / (low + high) * 100; nothing when the high count is 0.
std::optional<ExactValue> exactDutyPercent(uint16_t dutyLow, uint16_t dutyHigh);

// A pulse count in seconds: count * 8 / 10^6.
ExactValue exactPulseSeconds(uint16_t count);

// A period count in seconds, ticks of the clock over its rate (ticks * 8 /
// 10^9); nothing for 0 ticks, which is no period.
std::optional<ExactValue> exactPeriodSeconds(uint32_t periodTicks);

// The value against a limit, exactly.
std::strong_ordering compare(ExactValue value, Decimal limit);

enum class Rounding { Down, Up };

// The value with at most `digits` significant digits (1-18): exact where it
// has no more, else the nearest such decimal below it or above it.
Decimal roundedDecimal(ExactValue value, int digits, Rounding rounding);

} // namespace brenlow
