// The float texts worked out the slow, obviously right way: the value's whole
// exact decimal expansion, then every rounding done in decimal. The reference
// the fast texts are held against.
#pragma once

#include <string>
#include <string_view>

namespace exact {

// The same contracts as brenlow::generalFloatText and brenlow::fixedFloatText.
std::string generalFloatText(double value, std::string_view decimalSep);
std::string fixedFloatText(double value, int decimals, std::string_view decimalSep);

} // namespace exact
