#include "kestly/SimSettings.h"

#include "kestly/SimCard.h"

#include <utility>

namespace sim {
namespace {

std::optional<unsigned> digitValue(char c, unsigned base) {
    unsigned value = base;
    if (c >= '0' && c <= '9') {
        value = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        value = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
        value = static_cast<unsigned>(c - 'A' + 10);
    }
    if (value >= base) {
        return std::nullopt;
    }
    return value;
}

// Looks one setting up and parses it. Nothing when unset or empty; on a value
// outside min .. max, nothing and a warning saying what was expected.
std::optional<uint32_t> setting(const EnvLookup& lookup, const char* name, uint32_t min,
                                uint32_t max, const std::string& expected,
                                std::vector<std::string>& warnings) {
    const char* text = lookup(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    const auto value = parseNumber(text);
    if (value && *value >= min && *value <= max) {
        return value;
    }
    warnings.push_back(std::string("kestly-sim: ignoring ") + name + "='" + echo(text) + "': not " +
                       expected);
    return std::nullopt;
}

// The code point at the start of text and its length in bytes. A byte that
// does not start a well-formed UTF-8 sequence stands for itself, as a
// terminal reading 8-bit text takes it: a lone 0x9B is the one-byte CSI.
std::pair<char32_t, std::size_t> decodeOne(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {lead, 1};
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return {lead, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return {lead, 1};
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return {codePoint, length};
}

} // namespace

std::string echo(std::string_view value) {
    std::string shown;
    for (const char c : value.substr(0, kEchoLength)) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n':
            shown += "\\n";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\\':
            shown += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                static const char kHex[] = "0123456789ABCDEF";
                shown += "\\x";
                shown += kHex[byte >> 4];
                shown += kHex[byte & 0xF];
            } else {
                shown += c;
            }
        }
    }
    if (value.size() > kEchoLength) {
        shown += "…";
    }
    return shown;
}

bool isTerminalControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x061C ||
           codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool hasControlCharacters(std::string_view text) {
    while (!text.empty()) {
        const auto [codePoint, length] = decodeOne(text);
        if (isTerminalControl(codePoint)) {
            return true;
        }
        text.remove_prefix(length);
    }
    return false;
}

std::optional<uint32_t> parseNumber(std::string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        const auto digit = digitValue(c, base);
        if (!digit) {
            return std::nullopt;
        }
        value = value * base + *digit;
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(value);
}

SimSettings readSettings(const EnvLookup& lookup, std::vector<std::string>& warnings) {
    SimSettings settings;
    const auto maxCards = static_cast<uint32_t>(kMaxCards);
    if (const auto cards = setting(lookup, "KESTLY_SIM_CARDS", 0, maxCards,
                                   "a number from 0 to " + std::to_string(maxCards), warnings)) {
        settings.cards = static_cast<int32_t>(*cards);
    }
    if (const auto card =
            setting(lookup, "KESTLY_SIM_FAIL_QUERY", 0, maxCards - 1,
                    "a card number from 0 to " + std::to_string(maxCards - 1), warnings)) {
        settings.failQuery = static_cast<int32_t>(*card);
    }
    const std::string status = "a status from 0 to 0xFFFF (decimal or 0x-hex)";
    if (const auto write =
            setting(lookup, "KESTLY_SIM_WRITE_STATUS", 0, 0xFFFF, status, warnings)) {
        settings.writeStatus = static_cast<uint16_t>(*write);
    }
    if (const auto mapping =
            setting(lookup, "KESTLY_SIM_MAPPING_STATUS", 0, 0xFFFF, status, warnings)) {
        settings.mappingStatus = static_cast<uint16_t>(*mapping);
    }
    if (const auto privateCards = setting(lookup, "KESTLY_SIM_PRIVATE", 0, 1, "0 or 1", warnings)) {
        settings.privateCards = *privateCards == 1;
    }
    if (const auto failCount = setting(lookup, "KESTLY_SIM_FAIL_COUNT", 0, 1, "0 or 1", warnings)) {
        settings.failCount = *failCount == 1;
    }
    return settings;
}

} // namespace sim
