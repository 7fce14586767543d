#include "card/LinePins.h"

#include <stdexcept>

namespace brenlow {

namespace {

std::optional<int> lineNumber(std::string_view text) {
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value >= kLineCount) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> pinLine(std::string_view text) {
    if (text.size() != 2) {
        return std::nullopt;
    }
    const char letter = text[0];
    const int port = letter >= 'a' ? letter - 'a' : letter - 'A';
    const char pin = text[1];
    if (port < 0 || port >= kLineCount / kLinesPerPort || pin < '0' || pin >= '0' + kLinesPerPort) {
        return std::nullopt;
    }
    return port * kLinesPerPort + (pin - '0');
}

} // namespace

std::optional<int> namedLine(std::string_view text) {
    if (const auto line = lineNumber(text)) {
        return line;
    }
    return pinLine(text);
}

int parseLine(std::string_view text) {
    if (const auto line = namedLine(text)) {
        return *line;
    }
    throw std::invalid_argument("'" + std::string(text) +
                                "' is not a line (0-23 or a pin such as C4)");
}

std::string pinName(int line) {
    return {portLetter(line), static_cast<char>('0' + pinInPort(line))};
}

std::string pinPairName(PinPair pair) {
    const int first = firstLineOf(pair);
    return pinName(first) + " & " + pinName(first + 1);
}

} // namespace brenlow
