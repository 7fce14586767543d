/*
 * Checks the parser's functions one at a time, from text to value or error code, with no session
 * or card behind them. Channel lists and integers run as tables of named rows, while strings,
 * keywords, message splitting and program units have tests of their own. The parsing functions
 * return a variant of the result and a ScpiError, so a test first asserts which alternative it
 * holds and only then reads it. The error codes are part of what is checked, since they tell
 * malformed text from a well-formed value that is out of range.
 */
#include "server/ScpiParser.h"

#include "card/CardRegisters.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace brenlow::server;

struct ChannelRow {
    std::string name;
    std::string text;
    std::vector<int> lines;
    // 0 when the list is good.
    int error = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ChannelRow& row, std::ostream* os) {
    *os << row.name;
}

class ChannelLists : public testing::TestWithParam<ChannelRow> {};

TEST_P(ChannelLists, LinesOrError) {
    const ChannelRow& row = GetParam();
    const auto parsed = parseChannelList(row.text, brenlow::kLineCount);
    if (row.error == 0) {
        ASSERT_TRUE(std::holds_alternative<std::vector<int>>(parsed));
        // Compares order and repeats as well: (@3:1) has to give 3, 2, 1 and (@5,5) has to give 5
        // twice.
        EXPECT_EQ(std::get<std::vector<int>>(parsed), row.lines);
    } else {
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, row.error);
    }
}

// Spells out 24 rather than using kLineCount, so a change of that constant shows up as a failing
// row.
std::vector<int> allLines() {
    std::vector<int> lines;
    for (int line = 0; line < 24; ++line) {
        lines.push_back(line);
    }
    return lines;
}

// Malformed lists give -102, while well-formed ones naming a line beyond 23 give -222, even if
// only the end of a range is outside. HugeNumber counts as malformed, not as out of range. TooMany
// names valid lines only, but ten times 24 plus one makes 241 entries, and it is their number that
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Parser, ChannelLists,
    testing::Values(
        ChannelRow{"One", "(@20)", {20}}, ChannelRow{"Two", "(@20,21)", {20, 21}},
        ChannelRow{"Every", "(@0:23)", allLines()}, ChannelRow{"Descending", "(@3:1)", {3, 2, 1}},
        ChannelRow{"Mixed", "(@0:1,20)", {0, 1, 20}},
        ChannelRow{"Spaces", "( @ 20 , 21 )", {20, 21}}, ChannelRow{"Repeated", "(@5,5)", {5, 5}},
        ChannelRow{"Line24", "(@24)", {}, -222}, ChannelRow{"RangeEndsAt24", "(@20:24)", {}, -222},
        ChannelRow{"HugeNumber", "(@99999999999)", {}, -102}, ChannelRow{"NoAt", "(20)", {}, -102},
        ChannelRow{"NoParenthesis", "@20", {}, -102}, ChannelRow{"Empty", "(@)", {}, -102},
        ChannelRow{"EmptyEntry", "(@1,,2)", {}, -102}, ChannelRow{"Negative", "(@-1)", {}, -102},
        ChannelRow{"Letters", "(@C4)", {}, -102}, ChannelRow{"TwoColons", "(@1:2:3)", {}, -102},
        ChannelRow{"TooMany", "(@0:23,0:23,0:23,0:23,0:23,0:23,0:23,0:23,0:23,0:23,0)", {}, -222}),
    rowName<ChannelRow>);

struct IntegerRow {
    std::string name;
    std::string text;
    int64_t value = 0;
    // When false, value is not looked at and the test expects -102.
    bool ok = true;
};

void PrintTo(const IntegerRow& row, std::ostream* os) {
    *os << row.name;
}

class Integers : public testing::TestWithParam<IntegerRow> {};

TEST_P(Integers, ValueOrSyntaxError) {
    const IntegerRow& row = GetParam();
    const auto parsed = parseIntegerParameter(row.text);
    // Comparing with row.ok covers both directions, and stopping here keeps std::get from throwing
    // on the wrong alternative.
    ASSERT_EQ(std::holds_alternative<int64_t>(parsed), row.ok);
    if (row.ok) {
        EXPECT_EQ(std::get<int64_t>(parsed), row.value);
    } else {
        EXPECT_EQ(std::get<ScpiError>(parsed).code, -102);
    }
}

// The prefixes select the base: #H40 is 4 times 16, or 64, #Q17 is 8 plus 7, or 15, and #B101 is
// 5. FullDword is 4294967295, which needs the 64-bit result because a signed 32-bit one could not
// hold it. A number too large for the result is an error, not a wrapped or clamped value.
INSTANTIATE_TEST_SUITE_P(
    Parser, Integers,
    testing::Values(IntegerRow{"Decimal", "64", 64}, IntegerRow{"Signed", "-32767", -32767},
                    IntegerRow{"Plus", "+5", 5}, IntegerRow{"Hex", "#H40", 64},
                    IntegerRow{"HexLowerCase", "#hff", 255}, IntegerRow{"Octal", "#Q17", 15},
                    IntegerRow{"Binary", "#B101", 5},
                    IntegerRow{"FullDword", "#HFFFFFFFF", 0xFFFFFFFF},
                    IntegerRow{"BadHexDigit", "#HFG", 0, false},
                    IntegerRow{"OctalEight", "#Q8", 0, false},
                    IntegerRow{"NoDigits", "#H", 0, false}, IntegerRow{"Decimals", "1.5", 0, false},
                    IntegerRow{"SignAlone", "-", 0, false},
                    IntegerRow{"Overflow", "99999999999999999999999", 0, false},
                    IntegerRow{"Text", "ten", 0, false}),
    rowName<IntegerRow>);

// Inside a string, the quote that opened it is written twice to stand for one, and the other kind
// of quote is an ordinary character. So 'it''s' and "it's" both give it's.
TEST(ScpiParser, StringsInEitherQuote) {
    for (const auto& [text, value] :
         std::vector<std::pair<std::string, std::string>>{{"\"bench.limits\"", "bench.limits"},
                                                          {"'bench.limits'", "bench.limits"},
                                                          {"\"a\"\"b\"", "a\"b"},
                                                          {"'it''s'", "it's"},
                                                          {"\"it's\"", "it's"},
                                                          {"\"\"", ""}}) {
        SCOPED_TRACE(text);
        const auto parsed = parseStringParameter(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), value);
    }
    // Text that does not begin with a quote, the empty text included, is the wrong type of data
    // and gives -104. Once a quote opens, a missing or different closing quote, or anything after
    // the closing one, gives -151.
    for (const auto& [text, code] : std::vector<std::pair<std::string, int>>{{"bench.limits", -104},
                                                                             {"", -104},
                                                                             {"5", -104},
                                                                             {"\"a\"b", -151},
                                                                             {"\"open", -151},
                                                                             {"'a\"", -151}}) {
        SCOPED_TRACE(text);
        const auto parsed = parseStringParameter(text);
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, code);
    }
}

// The capitals of the pattern are its short form and the whole word its long form, compared
// without regard to case. Nothing in between matches: MEASU is refused although it begins the long
// form. CTRL is all capitals, so its two forms are the same.
TEST(ScpiParser, KeywordsInShortAndLongFormOnly) {
    EXPECT_TRUE(matchesKeyword("MEASure", "MEAS"));
    EXPECT_TRUE(matchesKeyword("MEASure", "measure"));
    EXPECT_TRUE(matchesKeyword("MEASure", "MeAsUrE"));
    EXPECT_FALSE(matchesKeyword("MEASure", "MEASU"));
    EXPECT_FALSE(matchesKeyword("MEASure", "MEA"));
    EXPECT_FALSE(matchesKeyword("MEASure", "MEASURES"));
    EXPECT_TRUE(matchesKeyword("CTRL", "ctrl"));
}

// Splitting at every semicolon would give five pieces here; the ones within quotes and within
// parentheses must stay in their unit.
TEST(ScpiParser, UnitsSplitOutsideStringsAndLists) {
    const auto units = splitProgramMessage("A 'x;y';B (@1;2);C");
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], "A 'x;y'");
    EXPECT_EQ(units[1], "B (@1;2)");
    EXPECT_EQ(units[2], "C");
}

// The leading colon and the question mark become flags and do not stay in the mnemonics, and
// blanks and tabs around parameters are trimmed. Mnemonics and parameters are string_views, so a
// unit does not own their characters and the parsed text has to outlive it.
TEST(ScpiParser, HeaderAndParameters) {
    const auto parsed = parseProgramUnit("  :DIAG:REG:MEM? #H40 ,\t16 ");
    ASSERT_TRUE(std::holds_alternative<ProgramUnit>(parsed));
    const auto& unit = std::get<ProgramUnit>(parsed);
    EXPECT_TRUE(unit.absolute);
    EXPECT_TRUE(unit.query);
    EXPECT_FALSE(unit.common);
    EXPECT_EQ(unit.mnemonics, (std::vector<std::string_view>{"DIAG", "REG", "MEM"}));
    EXPECT_EQ(unit.parameters, (std::vector<std::string_view>{"#H40", "16"}));
}

// In order: an empty mnemonic at the end and in the middle, a star with no name, no blank before
// the parameter, a leading digit, an unclosed parenthesis, and a comma with no parameter after it.
TEST(ScpiParser, MalformedHeadersAreSyntaxErrors) {
    for (const char* text :
         {"MEAS:", "MEAS::FREQ?", "*", "MEAS:FREQ?(@20)", "1ABC", "MEAS:FREQ? (@20", "A 1,"}) {
        SCOPED_TRACE(text);
        const auto parsed = parseProgramUnit(text);
        ASSERT_TRUE(std::holds_alternative<ScpiError>(parsed));
        EXPECT_EQ(std::get<ScpiError>(parsed).code, -102);
    }
}

} // namespace
