// The integer conversion used for every number the user types.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brenlow {

// Raised when a text is not an integer; what() is
// "'<text>' is not a valid integer value" with the text as tried.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal with an optional sign (within the signed 32-bit range), or "$"
// followed by hexadecimal digits (either case, leading zeros allowed) whose
// value fits 32 bits, taken as the signed 32-bit pattern ("$FFFFFFFF" is -1).
// Anything else, empty text and trailing characters included, throws
// ConversionError.
int32_t parseInteger(std::string_view text);

} // namespace brenlow
