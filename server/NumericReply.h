// Numbers as SCPI replies give them.
#pragma once

#include <string>
#include <string_view>

namespace brenlow::server {

// A number in SCPI's NR3 form with six significant digits: "+1.00000E+05".
std::string nr3Text(double value);

// What a measurement answers for a value there is none of (a line without
// a signal): SCPI's not-a-number.
inline constexpr std::string_view kNotANumber = "9.91E+37";

} // namespace brenlow::server
