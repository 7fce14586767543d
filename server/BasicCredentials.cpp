#include "server/BasicCredentials.h"

#include <algorithm>
#include <cstdint>

namespace brenlow::server {

namespace {

constexpr std::string_view kScheme = "basic ";
constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Base 64 in groups of four, '=' only as the last one or two; nothing
// otherwise. Bits left over after the last byte are not looked at.
std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '=') {
            if (at + 2 < text.size() || (at + 1 < text.size() && text[at + 1] != '=')) {
                return std::nullopt;
            }
            break;
        }
        const std::size_t digit = kDigits.find(text[at]);
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        // The bits not yet made into a byte, at most 12.
        bits = (bits << 6 | static_cast<uint32_t>(digit)) & 0xFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>(bits >> bitCount & 0xFF);
        }
    }
    return bytes;
}

} // namespace

std::optional<BasicCredentials> basicCredentials(std::string_view fieldValue) {
    while (!fieldValue.empty() && (fieldValue.back() == ' ' || fieldValue.back() == '\t')) {
        fieldValue.remove_suffix(1);
    }
    if (fieldValue.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), fieldValue.begin(),
                    [](char scheme, char given) { return scheme == lowerAscii(given); })) {
        return std::nullopt;
    }
    const auto decoded = decodeBase64(fieldValue.substr(kScheme.size()));
    const std::size_t colon = decoded ? decoded->find(':') : std::string::npos;
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

} // namespace brenlow::server
