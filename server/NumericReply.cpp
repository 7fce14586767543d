#include "server/NumericReply.h"

#include <array>
#include <charconv>

namespace brenlow::server {

std::string nr3Text(double value) {
    // to_chars is locale-free and, unlike printf, cheap enough for a reply
    // of 24 values; its exponent has at least two digits, as NR3 wants.
    std::array<char, 32> text{};
    text[0] = '+';
    char* const start = value < 0 ? text.data() : text.data() + 1;
    const auto result =
        std::to_chars(start, text.data() + text.size(), value, std::chars_format::scientific, 5);
    std::string nr3(text.data(), result.ptr);
    const std::size_t exponent = nr3.find('e');
    if (exponent != std::string::npos) {
        nr3[exponent] = 'E';
    }
    return nr3;
}

std::string nr3Text(int64_t significand, int exponent) {
    // The magnitude's digits: an int64_t's lowest value has no positive twin.
    std::string digits = std::to_string(significand);
    const bool negative = digits.front() == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    const auto leading = static_cast<int>(digits.size()) - 1;
    if (significand == 0) {
        exponent = 0;
    }
    const std::size_t last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 1 : last + 1);
    if (digits.size() < 6) {
        digits.append(6 - digits.size(), '0');
    }
    const int shown = exponent + leading;
    const std::string power = std::to_string(shown < 0 ? -shown : shown);
    return std::string(negative ? "-" : "+") + digits.front() + "." + digits.substr(1) + "E" +
           (shown < 0 ? "-" : "+") + (power.size() < 2 ? "0" : "") + power;
}

} // namespace brenlow::server
