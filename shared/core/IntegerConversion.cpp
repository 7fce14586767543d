#include "core/IntegerConversion.h"

#include <limits>

namespace brenlow {

namespace {

[[noreturn]] void Fail(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message.append("' is not a valid integer value");
    throw ConversionError(message);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

int32_t parseInteger(std::string_view text) {
    if (text.empty()) {
        Fail(text);
    }

    if (text.front() == '$') {
        const std::string_view digits = text.substr(1);
        if (digits.empty()) {
            Fail(text);
        }
        // Leading zeros are fine; the value, not the digit count, must fit.
        uint64_t value = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                Fail(text);
            }
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > std::numeric_limits<uint32_t>::max()) {
                Fail(text);
            }
        }
        // "$FFFFFFFF" is -1: the digits are the signed 32-bit pattern.
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    std::string_view digits = text;
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        Fail(text);
    }
    // Magnitude limit: 2^31 for a negative value, 2^31 - 1 otherwise.
    const uint64_t limit =
        static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u);
    uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            Fail(text);
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit) {
            Fail(text);
        }
    }
    const int64_t value =
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

} // namespace brenlow
