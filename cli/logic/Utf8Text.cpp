/*
 * Copies text into well-formed UTF-8. sequenceLength measures the sequence at the front, and
 * replaced either keeps it whole or puts kReplacement in its place; the two public functions
 * differ only in whether control characters are replaced as well.
 */
#include "cli/logic/Utf8Text.h"

#include <cstdint>

namespace brenlow::cli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of bytes, or 0.
size_t sequenceLength(std::string_view bytes) {
    // char may be signed, so bytes from 0x80 up are compared as uint8_t. byte(0) needs a non-empty
    // view, which the loop in replaced ensures.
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
    // The size is tested first, so a sequence cut off at the end is never read past it.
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

std::string replaced(std::string_view bytes, bool controls) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t length = sequenceLength(bytes);
        const bool control =
            length == 1 && (static_cast<uint8_t>(bytes[0]) < 0x20 || bytes[0] == 0x7F);
        // Only one byte is dropped, so the scan resumes right behind it: 0xE2 followed by "A"
        // gives one replacement and keeps the "A".
        if (length == 0 || (controls && control)) {
            text.append(kReplacement);
            bytes.remove_prefix(1);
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

} // namespace brenlow::cli
