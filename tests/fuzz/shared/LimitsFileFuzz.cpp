// Limits files from any bytes, against their lines split once more: a file
// gives rules or errors, never both; every rule stands on its line, its text
// that line without its comment and the blanks around it, read as that line
// alone reads; every error names a line of the file in order, in printable
// text, and they stop after the twentieth.
#include "card/LimitsFile.h"

#include "core/Utf8Text.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using brenlow::fuzz::check;

// The file's lines without their line ends; a final line end starts none.
std::vector<std::string_view> linesOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

std::string_view ruleOf(std::string_view line) {
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    line = line.substr(0, line.find('#'));
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const brenlow::LimitsFile file = brenlow::parseLimits(text);
    const std::vector<std::string_view> lines = linesOf(text);
    const auto fileLines = static_cast<int>(lines.size());

    check(file.errors.empty() != file.limits.empty(), "a file gives rules or errors");
    check(file.errors.size() <= brenlow::kMaxLimitsErrors + 1, "errors stop after twenty");
    int previous = 0;
    for (const brenlow::LimitsFileError& error : file.errors) {
        check(error.fileLine >= previous && error.fileLine <= fileLines,
              "errors name the file's lines in order");
        check(brenlow::printableText(error.message) == error.message,
              "an error's message is printable");
        previous = error.fileLine;
    }
    previous = 0;
    for (const brenlow::FileLimit& limit : file.limits) {
        check(limit.fileLine > previous && limit.fileLine <= fileLines,
              "rules stand on the file's lines in order, one a line");
        const std::string_view line = lines[static_cast<size_t>(limit.fileLine - 1)];
        check(line.size() <= brenlow::kMaxLimitsLineBytes, "a rule's line is within the bound");
        check(limit.rule.text == ruleOf(line),
              "a rule is its line without the comment and the blanks around it");
        check(limit.rule.text.find('#') == std::string::npos, "no rule holds a '#'");
        const brenlow::LimitRule alone = brenlow::parseLimitRule(limit.rule.text);
        check(alone.line == limit.rule.line && alone.quantity == limit.rule.quantity &&
                  alone.minimum == limit.rule.minimum && alone.maximum == limit.rule.maximum,
              "a rule reads as its line alone does");
        previous = limit.fileLine;
    }
    if (file.errors.empty()) {
        size_t ruled = 0;
        for (const std::string_view line : lines) {
            ruled += ruleOf(line).empty() ? 0 : 1;
        }
        check(ruled == file.limits.size(), "every line with a rule gives one");
    }
    return 0;
}
