// Number-to-text conventions shared by every reading, log line and caption.
// Plain functions: the decimal separator is always a parameter (the tools pass
// the user's locale separator, see localeDecimalSeparator()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brenlow {

// Upper-case hexadecimal, no prefix, zero-padded to at least minDigits and
// never cut. Callers pass 32-bit signed values through uint32_t so they show
// as their unsigned bit pattern (-1 at 8 digits is FFFFFFFF).
std::string hexText(uint32_t value, int minDigits);

// Signed decimal, "-" for negatives, no grouping.
std::string decimalText(int64_t value);

// value rounded to 15 significant digits (halves away from zero) in plain
// positional notation, trailing zeros and a trailing separator removed.
std::string generalFloatText(double value, std::string_view decimalSep);

// value rounded to exactly `decimals` decimals (halves away from zero, so
// 3.125 gives 3.13, which printf's binary rounding does not), no separator
// when decimals is 0.
std::string fixedFloatText(double value, int decimals, std::string_view decimalSep);

// Nearest integer, halves to the even neighbour (7812.5 -> 7812).
double roundHalfEven(double value);

} // namespace brenlow
