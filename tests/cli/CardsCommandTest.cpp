// brenlow cards: the list as the tools show it and as JSON, names that are
// no plain text, and a card count no PC can hold.
#include "tests/cli/CommandLineFixture.h"

#include "card/CardList.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli_tests {
namespace {

void scriptThreeCardsOneFailing() {
    fake::script().numCards = 3;
    fake::script().cards[0] = {true, 0xC60, "Brenlow simulated card 0", std::nullopt, 0};
    fake::script().cards[1] = {false, 0, "", std::nullopt, 5};
    fake::script().cards[2] = {true, 0x1A, "", std::nullopt, 0};
}

void scriptOneCardNamed(std::string nameBytes) {
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 1, std::move(nameBytes), std::nullopt, 0};
}

// DEL, C1's ends and CSI, then every bidirectional formatting character's
// range by its ends, then the neighbours of those ranges, which stay as they
// are: no-break space, zero-width joiner, hyphen, narrow no-break space and
// the deprecated U+206A.
const std::string kNameWithC1AndBidiControls =
    "A\x7F"
    "B\u0080C\u009BD\u009FE\u061CF\u200EG\u200FH\u202AI\u202EJ\u2066K\u2069L"
    "\u00A0\u200D\u2010\u202F\u206A";

const std::vector<Call> kOneQuery{{Fn::GetNumCards, 0, 0, 0, 1}, {Fn::QueryCardInfo, 0, 0, 256, 1}};

const std::vector<Call> kThreeQueries{{Fn::GetNumCards, 0, 0, 0, 3},
                                      {Fn::QueryCardInfo, 0, 0, 256, 1},
                                      {Fn::QueryCardInfo, 1, 0, 256, 0},
                                      {Fn::QueryCardInfo, 2, 0, 256, 1}};

INSTANTIATE_TEST_SUITE_P(
    Cards, BrenlowCommandLine,
    testing::Values(
        CommandCase{"ListsCardsAsTheToolsDoFailuresIncluded",
                    {"cards"},
                    scriptThreeCardsOneFailing,
                    "[0] Brenlow simulated card 0 [0C60]\n[1] Error 5 Querying Card\n[2]  [001A]\n",
                    "",
                    0,
                    kThreeQueries},
        CommandCase{"ListsCardsAsJson",
                    {"cards", "--json"},
                    scriptThreeCardsOneFailing,
                    R"([{"index":0,"name":"Brenlow simulated card 0","id":3168},)"
                    R"({"index":1,"error":"Error 5 Querying Card"},{"index":2,"name":"","id":26}])"
                    "\n",
                    "",
                    0,
                    kThreeQueries},
        CommandCase{"ListsNoCardsAsEmpty",
                    {"cards", "--json"},
                    [] { fake::script().numCards = 0; },
                    "[]\n",
                    "",
                    0,
                    {{Fn::GetNumCards, 0, 0, 0, 0}}},
        // Latin-1 "ü" is no UTF-8; an escape sequence must not reach the terminal.
        CommandCase{"NameBytesThatAreNoTextAreReplaced",
                    {"cards"},
                    [] {
                        fake::script().numCards = 1;
                        fake::script().cards[0] = {true, 1, "Pr\xFC\x1B[2J", std::nullopt, 0};
                    },
                    "[0] Pr\uFFFD\uFFFD[2J [0001]\n",
                    "",
                    0,
                    {{Fn::GetNumCards, 0, 0, 0, 1}, {Fn::QueryCardInfo, 0, 0, 256, 1}}},
        CommandCase{"C1AndBidiControlsInNamesAreReplaced",
                    {"cards"},
                    [] { scriptOneCardNamed(kNameWithC1AndBidiControls); },
                    "[0] A\uFFFDB\uFFFDC\uFFFDD\uFFFDE\uFFFDF\uFFFDG\uFFFDH\uFFFDI\uFFFDJ"
                    "\uFFFDK\uFFFDL\u00A0\u200D\u2010\u202F\u206A [0001]\n",
                    "",
                    0,
                    kOneQuery},
        CommandCase{"JsonEscapesC1AndBidiControlsInNames",
                    {"cards", "--json"},
                    [] { scriptOneCardNamed(kNameWithC1AndBidiControls); },
                    R"([{"index":0,"name":"A\u007fB\u0080C\u009bD\u009fE\u061cF\u200eG\u200f)"
                    R"(H\u202aI\u202eJ\u2066K\u2069L)"
                    "\u00A0\u200D\u2010\u202F\u206A"
                    R"(","id":1}])"
                    "\n",
                    "",
                    0,
                    kOneQuery},
        // What JSON escapes itself, and a lone C1 byte, which is no UTF-8.
        CommandCase{"JsonEscapesC0AndReplacesStrayBytesInNames",
                    {"cards", "--json"},
                    [] {
                        scriptOneCardNamed("\x1B[2J\n\x9B"
                                           "1m\xC3\xBC");
                    },
                    R"([{"index":0,"name":"\u001b[2J\n)"
                    "\uFFFD1m\u00FC"
                    R"(","id":1}])"
                    "\n",
                    "",
                    0,
                    kOneQuery}),
    rowName<CommandCase>);

// A driver's card count beyond kMaxCards is cut, with one line, and nothing
// grows with it: at most kMaxCards queries, entries and "no card" replies.
TEST_F(BrenlowCommandLine, AnImpossibleCardCountIsCutWithOneLine) {
    for (const int32_t reported : {std::numeric_limits<int32_t>::max(), brenlow::kMaxCards + 1}) {
        SCOPED_TRACE(reported);
        const std::string warning = "brenlow: the driver reports " + std::to_string(reported) +
                                    " cards; only the first 64 are used (a PC holds a handful of "
                                    "cards)\n";
        fake::Reset();
        fake::script().numCards = reported;
        out.str("");
        err.str("");
        EXPECT_EQ(runArgs({"cards", "--json"}), 0);
        EXPECT_EQ(err.str(), warning);
        const auto list = nlohmann::json::parse(out.str());
        ASSERT_EQ(list.size(), 64u);
        EXPECT_EQ(list.back()["index"], 63);
        EXPECT_EQ(std::count_if(fake::calls().begin(), fake::calls().end(),
                                [](const Call& call) { return call.fn == Fn::QueryCardInfo; }),
                  64);

        fake::calls().clear();
        out.str("");
        err.str("");
        EXPECT_EQ(runArgs({"--card", "64", "read", "mem", "0"}), 3);
        EXPECT_EQ(err.str(), warning + "brenlow: no card 64 (the driver knows 64 cards)\n");
        EXPECT_EQ(fake::calls(),
                  (std::vector<Call>{{Fn::GetNumCards, 0, 0, 0, static_cast<uint32_t>(reported)}}));
    }
}

// A driver that cannot count its cards is a failed card access for every
// command: the driver's failure with errno's text, exit status 1, nothing on
// stdout and no call but the count.
TEST_F(BrenlowCommandLine, EveryCommandSaysTheDriverCouldNotCountTheCards) {
    struct Failure {
        const char* name;
        int32_t reported;
        int error;
        std::string message;
    };
    const Failure failures[] = {
        {"-1 with EIO", -1, EIO,
         "brenlow: the driver could not count the cards: Input/output error\n"},
        {"the lowest count with ENODEV", std::numeric_limits<int32_t>::min(), ENODEV,
         "brenlow: the driver could not count the cards: No such device\n"},
        {"-7 without errno", -7, 0,
         "brenlow: the driver could not count the cards (it answered -7 and gave no reason)\n"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"cards"},
        {"cards", "--json"},
        {"measure", "--lines", "C4", "--count", "1"},
        {"read", "mem", "0"},
        {"write", "io", "3", "80"},
        {"pulse"},
        {"serve", "--listen", "127.0.0.1:0"},
    };
    for (const Failure& failure : failures) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(failure.name + std::string(", ") + command.front() +
                         (command.size() > 1 ? " " + command[1] : ""));
            fake::Reset();
            fake::script().numCards = failure.reported;
            fake::script().countError = failure.error;
            out.str("");
            err.str("");
            // An errno of earlier work is not the driver's.
            errno = EBUSY;
            EXPECT_EQ(runArgs(command), 1);
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), failure.message);
            EXPECT_EQ(fake::calls(),
                      (std::vector<Call>{
                          {Fn::GetNumCards, 0, 0, 0, static_cast<uint32_t>(failure.reported)}}));
        }
    }
}

} // namespace
} // namespace cli_tests
