#include "server/ScpiParser.h"

#include <cctype>

namespace brenlow::server {

namespace {

// 48 bits: far above any register value or line number, far below where an
// int64_t could overflow while digits are added.
constexpr int64_t kIntegerLimit = int64_t{1} << 48;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

ScpiError syntaxError(std::string_view detail) {
    return {scpiError::kSyntaxError, std::string(detail)};
}

// Splits at `separator` outside quoted strings and parentheses; nothing for
// an unterminated string or unbalanced parentheses.
std::optional<std::vector<std::string_view>> splitOutside(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    char quote = 0;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            // A doubled quote inside a string is the quote itself, and the
            // string goes on: the second one reopens it.
            if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) {
                return std::nullopt;
            }
        } else if (c == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (quote != 0 || depth != 0) {
        return std::nullopt;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::variant<int64_t, ScpiError> digitsValue(std::string_view digits, int base,
                                             std::string_view text) {
    int64_t value = 0;
    if (digits.empty()) {
        return syntaxError(text);
    }
    for (const char c : digits) {
        int digit = 0;
        if (isDigit(c)) {
            digit = c - '0';
        } else if (isLetter(c)) {
            digit = upper(c) - 'A' + 10;
        } else {
            return syntaxError(text);
        }
        if (digit >= base) {
            return syntaxError(text);
        }
        value = value * base + digit;
        if (value >= kIntegerLimit) {
            return syntaxError(text);
        }
    }
    return value;
}

// One channel list entry: a line number, decimal digits only.
std::variant<int, ScpiError> channel(std::string_view text, std::string_view list, int lineCount) {
    text = trimmed(text);
    if (text.empty() || text.size() > 6) {
        return syntaxError(list);
    }
    int line = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return syntaxError(list);
        }
        line = line * 10 + (c - '0');
    }
    if (line >= lineCount) {
        return ScpiError{scpiError::kDataOutOfRange, "line " + std::to_string(line)};
    }
    return line;
}

} // namespace

bool isWhiteSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 && byte != '\n';
}

bool isBlank(std::string_view text) {
    return trimmed(text).empty();
}

std::vector<std::string_view> splitProgramMessage(std::string_view line) {
    // A broken string or parenthesis leaves the rest of the line one unit,
    // which then fails to parse as a whole.
    std::vector<std::string_view> units;
    std::size_t start = 0;
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == ';' && depth == 0) {
            units.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    units.push_back(line.substr(start));
    return units;
}

std::variant<ProgramUnit, ScpiError> parseProgramUnit(std::string_view text) {
    ProgramUnit unit;
    unit.text = trimmed(text);
    std::string_view rest = unit.text;
    const auto readMnemonic = [&rest]() -> std::string_view {
        std::size_t length = 0;
        if (rest.empty() || !isLetter(rest.front())) {
            return {};
        }
        while (length < rest.size() &&
               (isLetter(rest[length]) || isDigit(rest[length]) || rest[length] == '_')) {
            ++length;
        }
        const std::string_view mnemonic = rest.substr(0, length);
        rest.remove_prefix(length);
        return mnemonic;
    };

    if (!rest.empty() && rest.front() == '*') {
        unit.common = true;
        rest.remove_prefix(1);
        const std::string_view mnemonic = readMnemonic();
        if (mnemonic.empty()) {
            return syntaxError(unit.text);
        }
        unit.mnemonics.push_back(mnemonic);
    } else {
        if (!rest.empty() && rest.front() == ':') {
            unit.absolute = true;
            rest.remove_prefix(1);
        }
        while (true) {
            const std::string_view mnemonic = readMnemonic();
            if (mnemonic.empty()) {
                return syntaxError(unit.text);
            }
            unit.mnemonics.push_back(mnemonic);
            if (rest.empty() || rest.front() != ':') {
                break;
            }
            rest.remove_prefix(1);
        }
    }
    if (!rest.empty() && rest.front() == '?') {
        unit.query = true;
        rest.remove_prefix(1);
    }
    if (!rest.empty() && !isWhiteSpace(rest.front())) {
        return syntaxError(unit.text);
    }
    rest = trimmed(rest);
    if (rest.empty()) {
        return unit;
    }
    const auto parameters = splitOutside(rest, ',');
    if (!parameters) {
        return syntaxError(rest);
    }
    for (const std::string_view parameter : *parameters) {
        const std::string_view value = trimmed(parameter);
        if (value.empty()) {
            return syntaxError(rest);
        }
        unit.parameters.push_back(value);
    }
    return unit;
}

std::variant<int64_t, ScpiError> parseIntegerParameter(std::string_view text) {
    if (text.size() >= 2 && text.front() == '#') {
        const char kind = upper(text[1]);
        const int base = kind == 'H' ? 16 : kind == 'Q' ? 8 : kind == 'B' ? 2 : 0;
        if (base == 0) {
            return syntaxError(text);
        }
        return digitsValue(text.substr(2), base, text);
    }
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (!digits.empty() && !isDigit(digits.front())) {
        return syntaxError(text);
    }
    auto value = digitsValue(digits, 10, text);
    if (negative && std::holds_alternative<int64_t>(value)) {
        return -std::get<int64_t>(value);
    }
    return value;
}

std::variant<std::string, ScpiError> parseStringParameter(std::string_view text) {
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) {
        return ScpiError{scpiError::kDataTypeError, std::string(text) + " is no quoted string"};
    }
    const char quote = text.front();
    std::string value;
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at] != quote) {
            value += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == quote) {
            value += quote;
            ++at;
        } else if (at + 1 == text.size()) {
            return value;
        } else {
            break;
        }
    }
    return ScpiError{scpiError::kInvalidStringData, std::string(text)};
}

std::variant<std::vector<int>, ScpiError> parseChannelList(std::string_view text, int lineCount) {
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') {
        return syntaxError(text);
    }
    std::string_view inside = trimmed(text.substr(1, text.size() - 2));
    if (inside.empty() || inside.front() != '@') {
        return syntaxError(text);
    }
    inside.remove_prefix(1);
    const auto entries = splitOutside(inside, ',');
    if (!entries) {
        return syntaxError(text);
    }
    std::vector<int> lines;
    for (const std::string_view entry : *entries) {
        const std::size_t colon = entry.find(':');
        const auto first = channel(entry.substr(0, colon), text, lineCount);
        if (std::holds_alternative<ScpiError>(first)) {
            return std::get<ScpiError>(first);
        }
        int last = std::get<int>(first);
        if (colon != std::string_view::npos) {
            const auto end = channel(entry.substr(colon + 1), text, lineCount);
            if (std::holds_alternative<ScpiError>(end)) {
                return std::get<ScpiError>(end);
            }
            last = std::get<int>(end);
        }
        const int step = last >= std::get<int>(first) ? 1 : -1;
        for (int line = std::get<int>(first);; line += step) {
            if (lines.size() == kMaxChannels) {
                return ScpiError{scpiError::kDataOutOfRange,
                                 "more than " + std::to_string(kMaxChannels) + " channels"};
            }
            lines.push_back(line);
            if (line == last) {
                break;
            }
        }
    }
    return lines;
}

bool matchesKeyword(std::string_view keyword, std::string_view mnemonic) {
    std::size_t shortLength = 0;
    while (shortLength < keyword.size() &&
           !(keyword[shortLength] >= 'a' && keyword[shortLength] <= 'z')) {
        ++shortLength;
    }
    if (mnemonic.size() != shortLength && mnemonic.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < mnemonic.size(); ++i) {
        if (upper(mnemonic[i]) != upper(keyword[i])) {
            return false;
        }
    }
    return true;
}

} // namespace brenlow::server
