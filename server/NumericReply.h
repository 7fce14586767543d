// Numbers as SCPI replies give them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brenlow::server {

// A number in SCPI's NR3 form with six significant digits: "+1.00000E+05".
std::string nr3Text(double value);

// significand * 10^exponent in NR3, exactly: every digit it has, and at
// least six, so that a number of up to six digits reads as nr3Text writes
// it ("+1.01000E+05"; "+1.0000001E+05").
std::string nr3Text(int64_t significand, int exponent);

// What a measurement answers for a value there is none of (a line without
// a signal): SCPI's not-a-number.
inline constexpr std::string_view kNotANumber = "9.91E+37";

} // namespace brenlow::server
