// Limits a measurement run checks every sample against: --expect rules such
// as "C4:freq=100kHz±1%" or "20:duty=50%±0.5".
#pragma once

#include "card/Decimal.h"
#include "card/LineCounts.h"

#include <string>
#include <string_view>

namespace brenlow::cli {

enum class Quantity { Frequency, Duty, LowPulse, HighPulse };

// The rule's quantity as written in a rule: "freq", "duty", "low", "high".
std::string_view quantityName(Quantity quantity);

// The unit a quantity is compared in: "Hz", "%", "s".
std::string_view baseUnit(Quantity quantity);

struct ExpectRule {
    // The rule as given, for messages.
    std::string text;
    int line = 0;
    Quantity quantity = Quantity::Frequency;
    // Accepted range, inclusive, in the quantity's base unit: exactly the
    // decimals the rule's figures make.
    Decimal minimum;
    Decimal maximum;

    // Whether the line's reading keeps to the rule, the exact value of its
    // counts compared with the exact limits, so a reading on a limit keeps to
    // it. No reading ("- -") never does.
    bool accepts(const LineCounts& counts) const;

    // Why a reading breaks the rule, in the numbers compared: "duty 55.5 %
    // (55.50%), expected 0:duty=50%±5 (45 to 55 %)". A value with more than
    // ten digits is cut to ten, away from the range, so it still lies outside
    // it.
    std::string breach(const LineCounts& counts) const;
};

// Parses LINE:QUANTITY=VALUE±TOL ("+-" for "±"), QUANTITY one of
// quantityName's in any case ("FREQ" as well). VALUE is a number (digits, a
// point, an exponent such as "1e5") with a unit of its quantity, in any case
// and after a space or not (Hz, kHz, MHz; %; s, ms, us, µs): the texts
// brenlow prints, such as "100 KHz", read back. TOL is either absolute, in
// VALUE's unit unless it names its own, or relative: a number followed by
// "%" is that share of VALUE (so "duty=50%±1%" is 49.5% to 50.5%, and
// "duty=50%±1" is 49% to 51%). Throws std::invalid_argument saying what is
// wrong.
ExpectRule parseExpectRule(std::string_view text);

} // namespace brenlow::cli
