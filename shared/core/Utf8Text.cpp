#include "core/Utf8Text.h"

#include <algorithm>
#include <cstdint>

namespace brenlow {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of bytes, or 0.
size_t sequenceLength(std::string_view bytes) {
    const auto byte = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The code point of a well-formed sequence of `length` bytes.
char32_t codePoint(std::string_view sequence, size_t length) {
    static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<uint8_t>(sequence[0]) & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        value = (value << 6) | (static_cast<uint8_t>(sequence[i]) & 0x3Fu);
    }
    return value;
}

// What drives a terminal or reorders what it shows: C0 and C1 controls, DEL,
// and the bidirectional formatting characters.
bool isTerminalControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string replaced(std::string_view bytes, bool controls) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t length = sequenceLength(bytes);
        const bool control = length > 0 && isTerminalControl(codePoint(bytes, length));
        if (length == 0 || (controls && control)) {
            // One per stray byte, one per control character.
            text.append(kReplacement);
            bytes.remove_prefix(length == 0 ? 1 : length);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

} // namespace

std::string validUtf8(std::string_view bytes) {
    return replaced(bytes, false);
}

std::string printableText(std::string_view bytes) {
    return replaced(bytes, true);
}

std::string jsonControlsEscaped(std::string_view json) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(json.size());
    while (!json.empty()) {
        const size_t length = sequenceLength(json);
        const char32_t c = length > 0 ? codePoint(json, length) : 0;
        if (c > 0x7E && isTerminalControl(c)) {
            // Every such character lies below U+10000: one \u sequence.
            text.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) {
                text.push_back(kHexDigits[(c >> shift) & 0xFu]);
            }
        } else {
            text.append(json.substr(0, std::max<size_t>(length, 1)));
        }
        json.remove_prefix(std::max<size_t>(length, 1));
    }
    return text;
}

} // namespace brenlow
