// The captions of the output window's two sliders.
#pragma once

#include <cstdint>
#include <string>

namespace ostrine {

// Caption of the period slider: "Freq: 1250 (10µs)", the period register's
// value and its length in microseconds.
std::string periodCaption(int32_t period, const std::string& decimalSep);

// Caption of the count slider: "Count: -250".
std::string countCaption(int32_t count);

} // namespace ostrine
