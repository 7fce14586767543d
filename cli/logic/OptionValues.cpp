/*
 * Converts option texts into numbers with std::from_chars, which ignores the locale and skips no
 * leading space. It stops at the first character it cannot use, so each function also requires it
 * to have reached the end of the text: "10x" is refused, not read as 10. Text that does not fit
 * throws BadValue with the option and the text as given.
 */
#include "cli/logic/OptionValues.h"

#include <charconv>
#include <cmath>

namespace brenlow::cli {

namespace {

// The longest wait or run a script can ask for, about 31 years; it keeps
// every time computation far inside 64-bit nanoseconds.
constexpr double kLongestSeconds = 1e9;

} // namespace

int64_t wholeNumber(const std::string& option, const std::string& text, int64_t minimum,
                    int64_t maximum) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || next != end || value < minimum || value > maximum) {
        throw BadValue(option, text,
                       "is not a whole number from " + std::to_string(minimum) + " to " +
                           std::to_string(maximum));
    }
    return value;
}

std::chrono::nanoseconds numberOfSeconds(const std::string& option, const std::string& text,
                                         bool zeroAllowed) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", hence the isfinite test. The look at the first
    // character catches "-0", which equals 0 and so passes the test for negative values.
    if (text.empty() || error != std::errc{} || next != end || !std::isfinite(value) || value < 0 ||
        (value == 0 && !zeroAllowed) || value > kLongestSeconds || text[0] == '-') {
        throw BadValue(option, text,
                       zeroAllowed ? "is not a number of seconds (0 or more)"
                                   : "is not a number of seconds (more than 0)");
    }
    // The largest value, 1e9 seconds, makes 1e18 ns, below the 64-bit limit of about 9.2e18.
    // Rounding avoids losing a nanosecond where the product falls just under a whole number.
    return std::chrono::nanoseconds(std::llround(value * 1e9));
}

uint32_t hexNumber(const std::string& option, const std::string& text, uint32_t maximum,
                   const std::string& limit) {
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    } else if (digits.starts_with("$")) {
        digits.remove_prefix(1);
    }
    // Wider than the result, so that "100000000" (33 bits) is still read and gets the message
    // about the width. A bare "0x" or "$" leaves no digits and is refused.
    uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [next, error] = std::from_chars(digits.data(), end, value, 16);
    if (digits.empty() || error != std::errc{} || next != end) {
        throw BadValue(option, text, "is not a hexadecimal number");
    }
    if (value > maximum) {
        throw BadValue(option, text, "is wider than " + limit);
    }
    return static_cast<uint32_t>(value);
}

} // namespace brenlow::cli
