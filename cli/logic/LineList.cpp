#include "cli/logic/LineList.h"

#include "card/CardRegisters.h"
#include "card/LinePins.h"

#include <bitset>
#include <optional>
#include <stdexcept>

namespace brenlow::cli {

namespace {

// Characters before 'A' give a negative index, and those between 'Z' and 'a' one far past the last
// port, so a single range check covers both cases of letter.
std::optional<int> portIndex(char letter) {
    const int index = (letter >= 'a' ? letter - 'a' : letter - 'A');
    if (index < 0 || index >= kLineCount / kLinesPerPort) {
        return std::nullopt;
    }
    return index;
}

// "all", in any case: an ASCII letter and its capital differ in bit 0x20 alone,
// and no other character matches these three.
bool isAll(std::string_view item) {
    return item.size() == 3 && (item[0] | 0x20) == 'a' && (item[1] | 0x20) == 'l' &&
           (item[2] | 0x20) == 'l';
}

[[noreturn]] void notALine(std::string_view item) {
    throw std::invalid_argument("'" + std::string(item) +
                                "' is not a line (0-23), range, pin, port or all");
}

} // namespace

std::vector<int> parseLineList(std::string_view text) {
    std::bitset<kLineCount> chosen;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const size_t dash = item.find('-');
        if (isAll(item)) {
            chosen.set();
        } else if (item.size() == 1 && portIndex(item[0])) {
            const int first = *portIndex(item[0]) * kLinesPerPort;
            for (int line = first; line < first + kLinesPerPort; ++line) {
                chosen.set(static_cast<size_t>(line));
            }
        } else if (dash != std::string_view::npos) {
            const auto first = namedLine(item.substr(0, dash));
            const auto last = namedLine(item.substr(dash + 1));
            if (!first || !last || *first > *last) {
                notALine(item);
            }
            for (int line = *first; line <= *last; ++line) {
                chosen.set(static_cast<size_t>(line));
            }
        } else if (const auto line = namedLine(item)) {
            chosen.set(static_cast<size_t>(*line));
        } else {
            notALine(item);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        // After a trailing comma, start equals the text's size. substr accepts that and gives an
        // empty item, which goes through the same tests as the others.
        start = comma + 1;
    }
    std::vector<int> lines;
    for (int line = 0; line < kLineCount; ++line) {
        if (chosen.test(static_cast<size_t>(line))) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace brenlow::cli
