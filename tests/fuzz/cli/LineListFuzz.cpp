// Line lists from any bytes against the grammar written out once more: every
// spelling of a single line listed from the pin names, items split at commas
// and ranges at their first dash. The parser must accept exactly what the
// grammar does, give the same lines, and name the first item it refuses.
#include "cli/logic/LineList.h"

#include "card/CardRegisters.h"
#include "card/LinePins.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using brenlow::kLineCount;
using brenlow::kLinesPerPort;
using brenlow::fuzz::check;
using brenlow::fuzz::messageStartsWith;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = lowerAscii(c);
    }
    return lower;
}

// Every spelling of every line: "7", "07", "A7" and "a7" are line 7.
const std::map<std::string, int, std::less<>>& spellings() {
    static const auto table = [] {
        std::map<std::string, int, std::less<>> lines;
        for (int line = 0; line < kLineCount; ++line) {
            const std::string number = std::to_string(line);
            const std::string pin = brenlow::pinName(line);
            lines[number] = line;
            if (number.size() == 1) {
                lines["0" + number] = line;
            }
            lines[pin] = line;
            lines[lowered(pin)] = line;
        }
        return lines;
    }();
    return table;
}

std::optional<int> singleLine(std::string_view text) {
    const auto found = spellings().find(text);
    return found == spellings().end() ? std::nullopt : std::optional<int>(found->second);
}

// The lines of one item, or nothing when it is none.
std::optional<std::set<int>> itemLines(std::string_view item) {
    std::set<int> lines;
    const auto add = [&lines](int first, int last) {
        for (int line = first; line <= last; ++line) {
            lines.insert(line);
        }
    };
    if (lowered(item) == "all") {
        add(0, kLineCount - 1);
        return lines;
    }
    for (int first = 0; first < kLineCount; first += kLinesPerPort) {
        if (item.size() == 1 && lowerAscii(item[0]) == lowerAscii(brenlow::portLetter(first))) {
            add(first, first + kLinesPerPort - 1);
            return lines;
        }
    }
    if (const size_t dash = item.find('-'); dash != std::string_view::npos) {
        const auto first = singleLine(item.substr(0, dash));
        const auto last = singleLine(item.substr(dash + 1));
        if (!first || !last || *first > *last) {
            return std::nullopt;
        }
        add(*first, *last);
        return lines;
    }
    if (const auto line = singleLine(item)) {
        add(*line, *line);
        return lines;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::set<int> expected;
    std::optional<std::string_view> refused;
    for (size_t start = 0; !refused;) {
        const size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma - start);
        if (const auto lines = itemLines(item)) {
            expected.insert(lines->begin(), lines->end());
        } else {
            refused = item;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }

    try {
        const std::vector<int> lines = brenlow::cli::parseLineList(text);
        check(!refused, "a list with an item that is no line is refused");
        check(std::vector<int>(expected.begin(), expected.end()) == lines,
              "a list gives its items' lines, ascending, each once");
    } catch (const std::invalid_argument& error) {
        check(refused.has_value(), "a list of lines, ranges, pins, ports and all is accepted");
        check(messageStartsWith(error.what(), "'" + std::string(*refused) + "' "),
              "a refusal names the first item that is no line");
    }

    const auto line = singleLine(text);
    try {
        check(brenlow::parseLine(text) == line, "a single line reads as its number");
    } catch (const std::invalid_argument& error) {
        check(!line, "every number and pin name of a line is accepted as one line");
        check(messageStartsWith(error.what(), "'" + std::string(text) + "' "),
              "a refused line is named");
    }
    return 0;
}
