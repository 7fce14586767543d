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

} // namespace brenlow::server
