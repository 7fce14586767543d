// Numeric and boolean program data as IEEE 488.2 and SCPI-99 define them: a
// decimal number with an optional unit suffix and its multiplier ("20 us",
// "1.25E3", "100kHz"), or one of MINimum, MAXimum and DEFault, which the
// command resolves; a boolean as ON, OFF or any number. Pure functions of
// text.
#pragma once

#include "server/ErrorQueue.h"

#include <cstdint>
#include <string_view>
#include <variant>

namespace brenlow::server {

// The unit a numeric parameter may carry as its suffix.
enum class Unit {
    // No suffix is allowed: a count, a ratio, a register mask.
    None,
    // S, with a multiplier: MS, US, NS ...
    Second,
    // HZ, with a multiplier: KHZ ...; MHZ is megahertz, as is MAHZ.
    Hertz,
};

struct NumericParameter {
    enum class Kind { Value, Minimum, Maximum, Default };
    Kind kind = Kind::Value;
    // For a Value: the number in the unit itself (seconds, hertz), its
    // suffix's multiplier applied.
    double value = 0;
};

// A decimal number (NR1, NR2 or NR3: one optional sign, digits with an
// optional point, an optional exponent, white space allowed before and after
// the E) followed, after optional white space, by a suffix of unit: the unit
// itself or one of SCPI's multipliers before it (EX, PE, T, G, MA, K, M, U,
// N, P, F, A; M is milli, MA mega, but MHZ is megahertz), in any case. Or
// MINimum, MAXimum or DEFault. -102 for a malformed number, -131 for a
// suffix that is not of the unit, -138 for a suffix where none is allowed.
std::variant<NumericParameter, ScpiError> parseNumericParameter(std::string_view text, Unit unit);

// A decimal number as written, for a reader that keeps every digit: its
// mantissa (the sign, digits and point: "-1.25", "+.5", "20") and the power
// of ten its exponent and its suffix's multiplier make together ("20 us" is
// "20" and -6). MINimum, MAXimum or DEFault as their kind, without a
// mantissa.
struct NumberText {
    NumericParameter::Kind kind = NumericParameter::Kind::Value;
    std::string_view mantissa;
    int powerOfTen = 0;
};

// What parseNumericParameter reads, left as text; the same errors. The
// mantissa is a view of text.
std::variant<NumberText, ScpiError> parseNumberText(std::string_view text, Unit unit);

// The query form of a setting, "PER? MIN": MINimum, MAXimum or DEFault; any
// other text is -224.
std::variant<NumericParameter::Kind, ScpiError> parseLimitName(std::string_view text);

// An integer setting: a decimal number rounded to the nearest integer (a
// half away from zero), or #H, #Q or #B digits; no suffix. -102 for
// anything else, and for a magnitude of 2^48 or more.
std::variant<int64_t, ScpiError> parseRoundedInteger(std::string_view text);

// ON or OFF in any case, or a decimal number: ON when it is not 0 once
// rounded to an integer. -102 for anything else.
std::variant<bool, ScpiError> parseBooleanParameter(std::string_view text);

} // namespace brenlow::server
