#include "server/NumericParameter.h"

#include "server/ScpiParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace brenlow::server {

namespace {

// Past this a rounded number would no longer be an exact integer, and far
// past every value a register or setting holds.
constexpr double kIntegerLimit = 281474976710656.0; // 2^48
// An exponent written with more digits than this is out of any double's
// range whatever the mantissa, and would overflow an int.
constexpr std::size_t kExponentDigits = 6;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

ScpiError syntaxError(std::string_view text) {
    return {scpiError::kSyntaxError, std::string(text)};
}

// SCPI's suffix multipliers, as powers of ten.
struct Multiplier {
    std::string_view mnemonic;
    int exponent = 0;
};
constexpr std::array<Multiplier, 13> kMultipliers{{
    {"", 0},
    {"EX", 18},
    {"PE", 15},
    {"T", 12},
    {"G", 9},
    {"MA", 6},
    {"K", 3},
    {"M", -3},
    {"U", -6},
    {"N", -9},
    {"P", -12},
    {"F", -15},
    {"A", -18},
}};

// The power of ten a suffix stands for in the unit, or an error.
std::variant<int, ScpiError> suffixExponent(std::string_view suffix, Unit unit,
                                            std::string_view text) {
    std::string word;
    for (const char c : suffix) {
        if (!isLetter(c)) {
            return syntaxError(text);
        }
        word += upper(c);
    }
    if (word.empty()) {
        return 0;
    }
    if (unit == Unit::None) {
        return ScpiError{scpiError::kSuffixNotAllowed, std::string(text)};
    }
    const std::string_view symbol = unit == Unit::Second ? "S" : "HZ";
    // SCPI takes MHZ as a unit of its own, megahertz, as instruments
    // always have; millihertz cannot be written.
    if (unit == Unit::Hertz && word == "MHZ") {
        return 6;
    }
    if (word.size() >= symbol.size() && std::string_view(word).ends_with(symbol)) {
        const std::string_view prefix =
            std::string_view(word).substr(0, word.size() - symbol.size());
        for (const Multiplier& multiplier : kMultipliers) {
            if (multiplier.mnemonic == prefix) {
                return multiplier.exponent;
            }
        }
    }
    return ScpiError{scpiError::kInvalidSuffix, std::string(text)};
}

// A decimal number and its suffix, as its mantissa's text and the power of
// ten of its exponent and suffix together.
std::variant<NumberText, ScpiError> decimalText(std::string_view text, Unit unit) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    bool digits = false;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        digits = true;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            digits = true;
        }
    }
    if (!digits) {
        return syntaxError(text);
    }
    const std::string_view mantissa = text.substr(0, at);
    int exponent = 0;
    // White space may stand on either side of the E; an E that no digits
    // follow begins the suffix ("1EXHZ", "1 EXS").
    std::size_t next = at;
    while (next < text.size() && isWhiteSpace(text[next])) {
        ++next;
    }
    if (next < text.size() && (text[next] == 'E' || text[next] == 'e')) {
        std::size_t digit = next + 1;
        while (digit < text.size() && isWhiteSpace(text[digit])) {
            ++digit;
        }
        bool negative = false;
        if (digit < text.size() && (text[digit] == '+' || text[digit] == '-')) {
            negative = text[digit] == '-';
            ++digit;
        }
        if (digit < text.size() && isDigit(text[digit])) {
            const std::size_t first = digit;
            while (digit < text.size() && isDigit(text[digit])) {
                ++digit;
            }
            if (digit - first > kExponentDigits) {
                return syntaxError(text);
            }
            for (std::size_t i = first; i < digit; ++i) {
                exponent = exponent * 10 + (text[i] - '0');
            }
            exponent = negative ? -exponent : exponent;
            at = digit;
        }
    }
    while (at < text.size() && isWhiteSpace(text[at])) {
        ++at;
    }
    const auto suffix = suffixExponent(text.substr(at), unit, text);
    if (const auto* error = std::get_if<ScpiError>(&suffix)) {
        return *error;
    }
    return NumberText{NumericParameter::Kind::Value, mantissa, exponent + std::get<int>(suffix)};
}

// The number made from its digits and the exponent the suffix adds, so
// "20 us" is exactly the double of "20E-6".
std::variant<double, ScpiError> decimalNumber(std::string_view text, Unit unit) {
    const auto parts = decimalText(text, unit);
    if (const auto* error = std::get_if<ScpiError>(&parts)) {
        return *error;
    }
    const NumberText& number = std::get<NumberText>(parts);
    const std::string written =
        std::string(number.mantissa.starts_with('+') ? number.mantissa.substr(1)
                                                     : number.mantissa) +
        "e" + std::to_string(number.powerOfTen);
    double value = 0;
    const char* end = written.data() + written.size();
    const auto [stop, error] = std::from_chars(written.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) {
        return syntaxError(text);
    }
    return value;
}

std::optional<NumericParameter::Kind> limitName(std::string_view text) {
    if (matchesKeyword("MINimum", text)) {
        return NumericParameter::Kind::Minimum;
    }
    if (matchesKeyword("MAXimum", text)) {
        return NumericParameter::Kind::Maximum;
    }
    if (matchesKeyword("DEFault", text)) {
        return NumericParameter::Kind::Default;
    }
    return std::nullopt;
}

} // namespace

std::variant<NumericParameter, ScpiError> parseNumericParameter(std::string_view text, Unit unit) {
    if (const auto kind = limitName(text)) {
        return NumericParameter{*kind, 0};
    }
    const auto value = decimalNumber(text, unit);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return *error;
    }
    return NumericParameter{NumericParameter::Kind::Value, std::get<double>(value)};
}

std::variant<NumberText, ScpiError> parseNumberText(std::string_view text, Unit unit) {
    if (const auto kind = limitName(text)) {
        return NumberText{*kind, {}, 0};
    }
    return decimalText(text, unit);
}

std::variant<NumericParameter::Kind, ScpiError> parseLimitName(std::string_view text) {
    const auto parsed = parseNumericParameter(text, Unit::None);
    const auto* limit = std::get_if<NumericParameter>(&parsed);
    if (limit == nullptr || limit->kind == NumericParameter::Kind::Value) {
        return ScpiError{scpiError::kIllegalParameterValue,
                         std::string(text) + " is not MIN, MAX or DEF"};
    }
    return limit->kind;
}

std::variant<int64_t, ScpiError> parseRoundedInteger(std::string_view text) {
    if (text.starts_with('#')) {
        return parseIntegerParameter(text);
    }
    const auto value = decimalNumber(text, Unit::None);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return *error;
    }
    const double rounded = std::round(std::get<double>(value));
    if (!(std::fabs(rounded) < kIntegerLimit)) {
        return syntaxError(text);
    }
    return static_cast<int64_t>(rounded);
}

std::variant<bool, ScpiError> parseBooleanParameter(std::string_view text) {
    if (matchesKeyword("ON", text)) {
        return true;
    }
    if (matchesKeyword("OFF", text)) {
        return false;
    }
    const auto value = decimalNumber(text, Unit::None);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return *error;
    }
    return std::round(std::get<double>(value)) != 0.0;
}

} // namespace brenlow::server
