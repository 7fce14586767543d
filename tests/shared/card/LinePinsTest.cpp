// A line named as a number or a pin, as rules and line lists name it.
#include "card/LinePins.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using brenlow::namedLine;

// A number has at most two digits, so "07" is 7 but "007" is refused. A pin is a letter A to C in
// either case and a digit 0 to 7: b7 is 1 * 8 + 7 = 15. Signs and spaces are refused, not skipped.
// The last row is a letter of two UTF-8 bytes, split from its digit because a 1 after \x84 would
// belong to the escape.
TEST(LinePins, LinesAreNamedByNumberOrPin) {
    for (const auto& [text, line] :
         std::vector<std::pair<std::string, std::optional<int>>>{{"0", 0},
                                                                 {"07", 7},
                                                                 {"23", 23},
                                                                 {"A0", 0},
                                                                 {"b7", 15},
                                                                 {"C4", 20},
                                                                 {"c7", 23},
                                                                 {"24", std::nullopt},
                                                                 {"007", std::nullopt},
                                                                 {"C8", std::nullopt},
                                                                 {"D0", std::nullopt},
                                                                 {"C", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"-1", std::nullopt},
                                                                 {" 1", std::nullopt},
                                                                 {"\xC3\x84"
                                                                  "1",
                                                                  std::nullopt}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(namedLine(text), line);
    }
}

TEST(LinePins, ARefusedLineIsQuoted) {
    try {
        brenlow::parseLine("C9");
        // Without this the test would pass if parseLine returned normally and threw nothing.
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
        // The refused text is quoted in the message, which a limits file repeats after the rule it
        // belongs to.
        EXPECT_STREQ(error.what(), "'C9' is not a line (0-23 or a pin such as C4)");
    }
}

} // namespace
