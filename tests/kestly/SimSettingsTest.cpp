// The settings of the simulated driver, read through a scripted environment.
#include "kestly/SimSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The whole text must be the number: no sign, no space, nothing after the digits, and at least one
// digit behind 0x. strtoul alone would take " 1", "-1" and "12a", which are refused here.
TEST(ParseNumber, AcceptsDecimalAndHexOnly) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    // 4294967295 and 0xFFFFFFFF are the largest 32-bit values; one more is refused instead of
    // wrapping to 0. The long row of nines passes even 64 bits, so a range check made after
    // summing in 64 bits would come too late.
    const Case cases[] = {
        {"0", 0u},
        {"16", 16u},
        {"007", 7u},
        {"4294967295", 0xFFFFFFFFu},
        {"0xAA55", 0xAA55u},
        {"0X1f", 0x1Fu},
        {"0x0", 0u},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"0x", std::nullopt},
        {"x10", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"0x1g", std::nullopt},
        {"$1F", std::nullopt},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(sim::parseNumber(c.text), c.value);
    }
}

struct Outcome {
    sim::SimSettings settings;
    std::vector<std::string> warnings;
};

// Answers the lookups from the map and returns a null pointer for a name that is not there, as
// getenv does, so the environment of the test process has no influence. The returned pointers
// belong to the map's strings and stay valid for the whole readSettings call, because the caller's
// map outlives it.
Outcome Read(const std::map<std::string, std::string>& environment) {
    Outcome outcome;
    outcome.settings = sim::readSettings(
        [&](const char* name) -> const char* {
            const auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second.c_str();
        },
        outcome.warnings);
    return outcome;
}

TEST(ReadSettings, DefaultsWithoutSettings) {
    const Outcome outcome = Read({});
    EXPECT_EQ(outcome.settings.cards, 2);
    // failQuery is an optional because 0 is a valid card number and could not stand for "not set".
    EXPECT_EQ(outcome.settings.failQuery, std::nullopt);
    EXPECT_EQ(outcome.settings.writeStatus, 0);
    EXPECT_EQ(outcome.settings.mappingStatus, 0);
    EXPECT_FALSE(outcome.settings.privateCards);
    EXPECT_FALSE(outcome.settings.failCount);
    EXPECT_TRUE(outcome.warnings.empty());
}

// parseNumber refuses an empty text, yet no warning may appear, so an empty value has to be sorted
// out before it is judged as a number.
TEST(ReadSettings, EmptyValuesCountAsUnset) {
    const Outcome outcome = Read({{"KESTLY_SIM_CARDS", ""},
                                  {"KESTLY_SIM_FAIL_QUERY", ""},
                                  {"KESTLY_SIM_WRITE_STATUS", ""},
                                  {"KESTLY_SIM_MAPPING_STATUS", ""}});
    EXPECT_EQ(outcome.settings.cards, 2);
    EXPECT_EQ(outcome.settings.failQuery, std::nullopt);
    EXPECT_TRUE(outcome.warnings.empty());
}

TEST(ReadSettings, TakesValidValues) {
    struct Case {
        const char* name;
        const char* value;
        sim::SimSettings expected;
    };
    // Expected members run cards, failQuery, writeStatus, mappingStatus, privateCards, failCount.
    // A row sets one variable, so the other members keep their defaults, among them 2 cards. The
    // rows touch the limits: 0 and 16 cards, card numbers 0 and 15, status 0xFFFF.
    const Case cases[] = {
        {"KESTLY_SIM_CARDS", "0", {0, std::nullopt, 0, 0, false, false}},
        {"KESTLY_SIM_CARDS", "16", {16, std::nullopt, 0, 0, false, false}},
        {"KESTLY_SIM_CARDS", "0x3", {3, std::nullopt, 0, 0, false, false}},
        {"KESTLY_SIM_FAIL_QUERY", "0", {2, 0, 0, 0, false, false}},
        {"KESTLY_SIM_FAIL_QUERY", "15", {2, 15, 0, 0, false, false}},
        {"KESTLY_SIM_WRITE_STATUS", "0xAA55", {2, std::nullopt, 0xAA55, 0, false, false}},
        {"KESTLY_SIM_WRITE_STATUS", "31", {2, std::nullopt, 0x1F, 0, false, false}},
        {"KESTLY_SIM_WRITE_STATUS", "65535", {2, std::nullopt, 0xFFFF, 0, false, false}},
        {"KESTLY_SIM_MAPPING_STATUS", "0x1F", {2, std::nullopt, 0, 0x1F, false, false}},
        {"KESTLY_SIM_MAPPING_STATUS", "0", {2, std::nullopt, 0, 0, false, false}},
        {"KESTLY_SIM_PRIVATE", "1", {2, std::nullopt, 0, 0, true, false}},
        {"KESTLY_SIM_PRIVATE", "0", {2, std::nullopt, 0, 0, false, false}},
        {"KESTLY_SIM_FAIL_COUNT", "1", {2, std::nullopt, 0, 0, false, true}},
        {"KESTLY_SIM_FAIL_COUNT", "0", {2, std::nullopt, 0, 0, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const Outcome outcome = Read({{c.name, c.value}});
        EXPECT_EQ(outcome.settings.cards, c.expected.cards);
        EXPECT_EQ(outcome.settings.failQuery, c.expected.failQuery);
        EXPECT_EQ(outcome.settings.writeStatus, c.expected.writeStatus);
        EXPECT_EQ(outcome.settings.mappingStatus, c.expected.mappingStatus);
        EXPECT_EQ(outcome.settings.privateCards, c.expected.privateCards);
        EXPECT_EQ(outcome.settings.failCount, c.expected.failCount);
        EXPECT_TRUE(outcome.warnings.empty());
    }
}

TEST(ReadSettings, IgnoresMalformedValuesWithOneLineEach) {
    struct Case {
        const char* name;
        const char* value;
        const char* warning;
    };
    // 17, 16 and 0x10000 lie one above their limits. AA55 is refused because hex needs the 0x
    // prefix, and -1 because a number may have no sign.
    const Case cases[] = {
        {"KESTLY_SIM_CARDS", "abc",
         "kestly-sim: ignoring KESTLY_SIM_CARDS='abc': not a number from 0 to 16"},
        {"KESTLY_SIM_CARDS", "17",
         "kestly-sim: ignoring KESTLY_SIM_CARDS='17': not a number from 0 to 16"},
        {"KESTLY_SIM_CARDS", "-1",
         "kestly-sim: ignoring KESTLY_SIM_CARDS='-1': not a number from 0 to 16"},
        {"KESTLY_SIM_FAIL_QUERY", "16",
         "kestly-sim: ignoring KESTLY_SIM_FAIL_QUERY='16': not a card number from 0 to 15"},
        {"KESTLY_SIM_FAIL_QUERY", "one",
         "kestly-sim: ignoring KESTLY_SIM_FAIL_QUERY='one': not a card number from 0 to 15"},
        {"KESTLY_SIM_WRITE_STATUS", "0x10000",
         "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='0x10000': not a status from 0 to 0xFFFF "
         "(decimal or 0x-hex)"},
        {"KESTLY_SIM_WRITE_STATUS", "AA55",
         "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='AA55': not a status from 0 to 0xFFFF "
         "(decimal or 0x-hex)"},
        {"KESTLY_SIM_MAPPING_STATUS", "$1F",
         "kestly-sim: ignoring KESTLY_SIM_MAPPING_STATUS='$1F': not a status from 0 to 0xFFFF "
         "(decimal or 0x-hex)"},
        {"KESTLY_SIM_PRIVATE", "yes", "kestly-sim: ignoring KESTLY_SIM_PRIVATE='yes': not 0 or 1"},
        {"KESTLY_SIM_PRIVATE", "2", "kestly-sim: ignoring KESTLY_SIM_PRIVATE='2': not 0 or 1"},
        {"KESTLY_SIM_FAIL_COUNT", "yes",
         "kestly-sim: ignoring KESTLY_SIM_FAIL_COUNT='yes': not 0 or 1"},
        {"KESTLY_SIM_FAIL_COUNT", "-1",
         "kestly-sim: ignoring KESTLY_SIM_FAIL_COUNT='-1': not 0 or 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const Outcome outcome = Read({{c.name, c.value}});
        // A refused value falls back to the default and is not clamped: 17 gives 2 cards, not 16.
        EXPECT_EQ(outcome.settings.cards, 2);
        EXPECT_EQ(outcome.settings.failQuery, std::nullopt);
        EXPECT_EQ(outcome.settings.writeStatus, 0);
        EXPECT_EQ(outcome.settings.mappingStatus, 0);
        EXPECT_FALSE(outcome.settings.privateCards) << "a malformed setting keeps shared cards";
        EXPECT_FALSE(outcome.settings.failCount);
        // Comparing the whole vector also proves that one bad value writes one line and no more.
        EXPECT_EQ(outcome.warnings, std::vector<std::string>{c.warning});
    }
}

TEST(Echo, EscapesWhatCouldForgeALineOrDriveTheTerminalAndCutsLongValues) {
    // The length limit: a value of 64 characters is shown whole, a longer one keeps its first 64
    // and ends in an ellipsis.
    const std::string sixtyFour(64, 'x');
    struct Case {
        const char* name;
        std::string value;
        std::string shown;
    };
    // Newline, tab and carriage return get short escapes; other control bytes, DEL and bytes from
    // 0x80 up become \x and two hex digits, and a backslash is doubled. The length argument of 3
    // keeps the leading NUL, which would otherwise end the literal. "\x9B" and "2J" stand apart
    // because a hex escape takes in the hex digits that follow it, here the 2.
    const Case cases[] = {
        {"plain text", "abc 0x1F", "abc 0x1F"},
        {"empty", "", ""},
        {"newline, tab, carriage return", "1\n2\t3\r", "1\\n2\\t3\\r"},
        {"escape sequence", "\x1B[2J", "\\x1B[2J"},
        {"other C0 and DEL", std::string("\0\x01\x7F", 3), "\\x00\\x01\\x7F"},
        {"backslash, so an escape stays unambiguous", "a\\nb", "a\\\\nb"},
        {"bytes outside ASCII, C1 CSI among them", "\xC2\x9B\xE2\x80\xA6",
         "\\xC2\\x9B\\xE2\\x80\\xA6"},
        {"a lone C1 byte, the one-byte CSI",
         "\x9B"
         "2J",
         "\\x9B2J"},
        {"a right-to-left override", "1\u202E0", "1\\xE2\\x80\\xAE0"},
        {"a first strong isolate and an Arabic letter mark", "\u2068\u061C",
         "\\xE2\\x81\\xA8\\xD8\\x9C"},
        {"exactly 64 characters", sixtyFour, sixtyFour},
        {"65 characters", sixtyFour + "y", sixtyFour + "…"},
        {"100 KB", std::string(100000, 'x'), sixtyFour + "…"},
        {"escapes count as one character of the value", std::string(70, '\n'),
         [] {
             // The limit counts characters of the value before escaping: 70 newlines are cut to
             // 64, which print as 128 characters and the ellipsis.
             std::string s;
             for (int i = 0; i < 64; ++i) {
                 s += "\\n";
             }
             return s + "…";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim::echo(c.value), c.shown);
    }
}

// What a path in a message may not hold: controls as bytes and as code
// points, DEL, and the bidirectional formatting characters.
TEST(HasControlCharacters, FindsControlsAsBytesAndCodePointsAndBidiFormatting) {
    struct Case {
        const char* name;
        std::string text;
        bool controls;
    };
    // The byte 0x9B shows why the text has to be decoded as UTF-8: alone it is a C1 control, but
    // as the second byte of 0xC3 0x9B it is part of a letter. U+202F and U+2065 sit directly
    // beside the refused ranges U+202A to U+202E and U+2066 to U+2069 and must pass.
    const Case cases[] = {
        {"plain path", "/run/user/1000", false},
        {"letters outside ASCII", "/home/j\u00FCrgen/\u20AC\U0001F600", false},
        {"escape", "/run\x1B[2J", true},
        {"DEL", "/run\x7F", true},
        {"a lone C1 byte",
         "/run\x9B"
         "2J",
         true},
        {"C1 as a code point", "/run\u0085", true},
        {"a byte of a letter, not a C1 control", "/\xC3\x9B", false},
        {"U+202E right-to-left override", "/run/\u202Eevil", true},
        {"U+202A left-to-right embedding", "/run/\u202A", true},
        {"U+2066 left-to-right isolate", "/run/\u2066", true},
        {"U+2069 pop directional isolate", "/run/\u2069", true},
        {"U+200E left-to-right mark", "/run/\u200E", true},
        {"U+200F right-to-left mark", "/run/\u200F", true},
        {"U+061C Arabic letter mark", "/run/\u061C", true},
        {"U+2065, beside the isolates", "/run/\u2065", false},
        {"U+202F, beside the overrides", "/run/\u202F", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim::hasControlCharacters(c.text), c.controls);
    }
}

TEST(ReadSettings, EchoesAMalformedValueEscapedAndCut) {
    // Without escaping, the newline would start a second line that looks like a message of its
    // own. The status of 100000 digits fails on overflow and is shown with its first 64 only.
    const Outcome outcome = Read({{"KESTLY_SIM_CARDS", "2\nkestly-sim: forged\x1B[31m"},
                                  {"KESTLY_SIM_WRITE_STATUS", std::string(100000, '7')}});
    EXPECT_EQ(outcome.settings.cards, 2);
    EXPECT_EQ(outcome.warnings,
              (std::vector<std::string>{
                  "kestly-sim: ignoring KESTLY_SIM_CARDS='2\\nkestly-sim: forged\\x1B[31m': not a "
                  "number from 0 to 16",
                  "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='" + std::string(64, '7') +
                      "…': not a status from 0 to 0xFFFF (decimal or 0x-hex)"}));
}

TEST(ReadSettings, KeepsTheGoodSettingsBesideABadOne) {
    // Each variable is judged by itself: the two bad ones keep their defaults while 4 cards and
    // 0xAA55 take effect. The last value is a prefix without digits.
    const Outcome outcome = Read({{"KESTLY_SIM_CARDS", "4"},
                                  {"KESTLY_SIM_FAIL_QUERY", "x"},
                                  {"KESTLY_SIM_WRITE_STATUS", "0xAA55"},
                                  {"KESTLY_SIM_MAPPING_STATUS", "0x"}});
    EXPECT_EQ(outcome.settings.cards, 4);
    EXPECT_EQ(outcome.settings.failQuery, std::nullopt);
    EXPECT_EQ(outcome.settings.writeStatus, 0xAA55);
    EXPECT_EQ(outcome.settings.mappingStatus, 0);
    // Stops the test before the two index accesses below when fewer warnings came.
    ASSERT_EQ(outcome.warnings.size(), 2u);
    EXPECT_EQ(outcome.warnings[0],
              "kestly-sim: ignoring KESTLY_SIM_FAIL_QUERY='x': not a card number from 0 to 15");
    EXPECT_EQ(outcome.warnings[1], "kestly-sim: ignoring KESTLY_SIM_MAPPING_STATUS='0x': not a "
                                   "status from 0 to 0xFFFF (decimal or 0x-hex)");
}

} // namespace
