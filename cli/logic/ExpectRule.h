// Limits a measurement run checks every sample against: --expect rules such
// as "C4:freq=100kHz±1%" or "20:duty=50%±0.5".
#pragma once

#include <optional>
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
    // Accepted range, inclusive, in the quantity's base unit.
    double minimum = 0;
    double maximum = 0;

    // Whether a measured value (in the base unit; none for a "- -" reading)
    // keeps to the rule. No reading never does.
    bool accepts(std::optional<double> measured) const {
        return measured && *measured >= minimum && *measured <= maximum;
    }
};

// Parses LINE:QUANTITY=VALUE±TOL ("+-" for "±"). VALUE carries a unit of its
// quantity (Hz, kHz, MHz; %; s, ms, us, µs). TOL is either absolute, in
// VALUE's unit unless it names its own, or relative: a number followed by
// "%" is that share of VALUE (so "duty=50%±1%" is 49.5% to 50.5%, and
// "duty=50%±1" is 49% to 51%). Throws std::invalid_argument saying what is
// wrong.
ExpectRule parseExpectRule(std::string_view text);

} // namespace brenlow::cli
