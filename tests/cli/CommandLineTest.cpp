// What brenlow does whatever the command: bad input refused with exit 2 and
// no card call, arguments echoed with terminal controls replaced, help and
// version, and output that cannot be written.
#include "cli/logic/Run.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/RowName.h"
#include "tests/cli/CommandLineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace cli_tests {
namespace {

// Bad input: exit 2, stderr names the option and the text, no card call.
CommandCase badInput(const char* name, std::vector<std::string> args, std::string gist) {
    // The values go in by position, so a change in the order of CommandCase's members must be
    // followed here.
    return CommandCase{name, std::move(args), nullptr, "", std::move(gist), 2, {}};
}

// Many rows sit one step past a limit. Lines end at 23, so in '0-7,24' only the second item is at
// fault, and the message must quote the whole list and then that item. OFFSET 10000 is hexadecimal
// and needs 17 bits, 1FF needs 9 and VALUE 100000000 needs 33. Count -32768 would fit a signed
// 16-bit number and is refused all the same. rowName supplies the test names, which GoogleTest
// wants unique within one instantiation.
INSTANTIATE_TEST_SUITE_P(
    BadInput, BrenlowCommandLine,
    testing::Values(
        badInput("NoCommand", {}, "A subcommand is required"),
        badInput("UnknownCommand", {"peek"}, "'peek' is not a command"),
        badInput("UnknownOption", {"measure", "--rate", "3"}, "--rate"),
        badInput("CardNegative", {"--card", "-1", "cards"}, "--card: '-1'"),
        badInput("CardNotANumber", {"--card", "one", "read", "mem", "0"}, "--card: 'one'"),
        badInput("LineOutOfRange", {"measure", "--lines", "0-7,24"}, "--lines: '0-7,24': '24'"),
        badInput("LineRangeBackwards", {"measure", "--lines", "7-0"}, "'7-0' is not a line"),
        badInput("PinOutOfPort", {"measure", "--lines", "C8"}, "'C8'"),
        badInput("EmptyLineItem", {"measure", "--lines", "1,,2"}, "--lines: '1,,2': ''"),
        badInput("CountZero", {"measure", "--count", "0"}, "--count: '0'"),
        badInput("CountNotANumber", {"measure", "--count", "3x"}, "--count: '3x'"),
        badInput("IntervalNegative", {"measure", "--interval", "-1"}, "--interval: '-1'"),
        badInput("IntervalNotANumber", {"measure", "--interval", "inf"}, "--interval: 'inf'"),
        badInput("IntervalNaN", {"measure", "--interval", "nan"}, "--interval: 'nan'"),
        badInput("IntervalHexadecimal", {"measure", "--interval", "0x1p-2"},
                 "--interval: '0x1p-2' is not a number of seconds"),
        badInput("IntervalExponentWithoutDigits", {"measure", "--interval", "1e"},
                 "--interval: '1e'"),
        badInput("IntervalBeyondThirtyYears", {"measure", "--interval", "1e10"},
                 "--interval: '1e10'"),
        badInput("DurationNegativeExponent", {"measure", "--duration", "-1e-3"},
                 "--duration: '-1e-3'"),
        badInput("DurationZero", {"measure", "--duration", "0"}, "--duration: '0'"),
        badInput("CountWithDuration", {"measure", "--count", "2", "--duration", "1"},
                 "--count excludes --duration"),
        badInput("FormatUnknown", {"measure", "--format", "xml"}, "--format: 'xml'"),
        badInput("RuleWithoutTolerance", {"measure", "--expect", "C4:freq=100kHz"},
                 "--expect: 'C4:freq=100kHz': no tolerance"),
        badInput("RuleWithoutUnit", {"measure", "--expect", "C4:freq=100±1"},
                 "--expect: 'C4:freq=100±1': the value needs a unit"),
        badInput("RuleUnitOfAnotherQuantity", {"measure", "--expect", "C4:duty=5ms±1"},
                 "the value needs a unit of duty"),
        badInput("RuleUnknownQuantity", {"measure", "--expect", "C4:period=8ns±1"},
                 "the quantity 'period'"),
        badInput("RuleOnUnmeasuredLine", {"measure", "--lines", "20", "--expect", "5:duty=50%±1"},
                 "--expect: '5:duty=50%±1' names line 5 (A5), which --lines does not measure"),
        badInput("SpaceUnknown", {"read", "disk", "0"}, "SPACE: 'disk'"),
        badInput("OffsetAbove16Bits", {"read", "mem", "10000"}, "OFFSET: '10000' is wider"),
        badInput("OffsetNotHex", {"read", "mem", "0xG"}, "OFFSET: '0xG'"),
        badInput("OffsetMissing", {"read", "mem"}, "OFFSET is required"),
        badInput("WidthUnknown", {"read", "mem", "0", "--width", "12"}, "--width: '12'"),
        badInput("ValueWiderThan8Bits", {"write", "mem", "0", "1FF", "--width", "8"},
                 "VALUE: '1FF' is wider than the width of 8 bits"),
        badInput("ValueWiderThan32Bits", {"write", "io", "0", "100000000"},
                 "VALUE: '100000000' is wider"),
        badInput("ValueNegative", {"write", "mem", "0", "-1"}, "VALUE: '-1'"),
        badInput("PinsUnknown", {"pulse", "--pins", "C5C6"}, "--pins: 'C5C6'"),
        badInput("PeriodZero", {"pulse", "--period", "0"}, "--period: '0'"),
        badInput("PeriodAbove16Bits", {"pulse", "--period", "65536"}, "--period: '65536'"),
        badInput("CountBelowRange", {"pulse", "--count", "-32768"}, "--count: '-32768'"),
        badInput("CountAboveRange", {"pulse", "--count", "32768"}, "--count: '32768'"),
        badInput("PulsesZero", {"pulse", "--pulses", "0"}, "--pulses: '0'"),
        badInput("PulsesAbove16Bits", {"pulse", "--pulses", "65536"}, "--pulses: '65536'")),
    rowName<CommandCase>);

// Arguments are echoed in messages with every terminal control and
// bidirectional formatting character replaced.
TEST_F(BrenlowCommandLine, MessagesAboutArgumentsEscapeTerminalControls) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string gist;
    };
    // One replacement stands for one character, not one byte: U+009B takes two bytes in UTF-8 and
    // yet gives a single U+FFFD in the gist. A lone 0x9B byte, which is not valid UTF-8 by itself,
    // gives one as well.
    const std::string r = "\uFFFD";
    // The literal \x9B is split from 2J because a hexadecimal escape takes every hex digit that
    // follows: written together it would be read as \x9B2, which does not fit a char.
    const Case cases[] = {
        {"OSC setting the title",
         {"measure", "--lines", "\x1B]0;x\a"},
         "--lines: '" + r + "]0;x" + r + "'"},
        {"lone C1 CSI byte",
         {"measure", "--count",
          "\x9B"
          "2J"},
         "--count: '" + r + "2J'"},
        {"C1 CSI code point", {"read", "\u009B2J", "0"}, "SPACE: '" + r + "2J'"},
        {"DEL", {"pulse", "--pins", "C4\x7F"}, "--pins: 'C4" + r + "'"},
        {"right-to-left override",
         {"measure", "--expect", "C4:freq=\u202E1kHz"},
         "--expect: 'C4:freq=" + r + "1kHz'"},
        {"unknown command with an isolate", {"pe\u2067ek"}, "'pe" + r + "ek' is not a command"},
        {"unknown option with a newline", {"measure", "--rate\nbrenlow: forged"}, "--rate" + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share the fixture's err and the one fake, so both are cleared first; text left
        // by an earlier row could otherwise decide the checks of this one.
        fake::Reset();
        err.str("");
        EXPECT_EQ(runArgs(c.args), 2);
        const std::string text = err.str();
        EXPECT_NE(text.find(c.gist), std::string::npos) << text;
        // The search goes by bytes. \x9B therefore also finds the second byte of U+009B (C2 9B),
        // and would find a 9B inside an ordinary character too, so the messages of these rows must
        // hold none. The replacement, EF BF BD, contains none of the sequences looked for.
        for (const std::string raw : {"\x1B", "\x9B", "\u009B", "\x7F", "\u202E", "\u2067", "\a"}) {
            EXPECT_EQ(text.find(raw), std::string::npos) << text;
        }
        // The row with --rate and a newline depends on this count: were its newline let through,
        // 'brenlow: forged' would stand on a line of its own and the count would be 3.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "the message and the hint";
        EXPECT_TRUE(fake::calls().empty());
    }
}

TEST_F(BrenlowCommandLine, HelpAndVersionGoToStdoutWithoutCardCalls) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"measure", "--help"}, {"pulse", "-h"}, {"--version"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        // Cleared at the start of a round, not at its end, so that the output of the last command
        // is still there after the loop.
        out.str("");
        err.str("");
        EXPECT_EQ(runArgs(args), 0);
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(fake::calls().empty());
    }
    // Holds only while --version is the last entry of the list above, since out still has that
    // run's text. The whole output is compared, so nothing may come before or after the version
    // line.
    EXPECT_EQ(out.str(), std::string("brenlow ") + brenlow::kVersion + "\n");
}

TEST_F(BrenlowCommandLine, CommandHelpNamesItsOptions) {
    EXPECT_EQ(runArgs({"measure", "--help"}), 0);
    for (const char* option :
         {"--lines LIST", "--interval SECONDS", "--count N", "--duration SECONDS",
          "--format table|csv|jsonl", "--stats", "--expect RULE"}) {
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
}

// What a refused command line says last: where to read more. A command that
// was named points to its own help, which lists its options.
TEST_F(BrenlowCommandLine, RefusalsPointToTheHelpOfTheCommandNamed) {
    // The hint follows the command found, not the place of the error: '--card x cards' fails on an
    // option given before the command, yet points to the help of cards. With no command, or with a
    // word such as peek that is none, only the general help is left to name.
    const struct {
        std::vector<std::string> args;
        const char* hint;
    } cases[] = {
        {{}, "Run 'brenlow --help' for more information.\n"},
        {{"peek"}, "Run 'brenlow --help' for more information.\n"},
        {{"--card", "x", "cards"}, "Run 'brenlow cards --help' for more information.\n"},
        {{"measure", "--interval", "soon"}, "Run 'brenlow measure --help' for more information.\n"},
        {{"measure", "--rate", "3"}, "Run 'brenlow measure --help' for more information.\n"},
        {{"measure", "--count", "2", "--duration", "1"},
         "Run 'brenlow measure --help' for more information.\n"},
        {{"read", "mem"}, "Run 'brenlow read --help' for more information.\n"},
        {{"write", "io", "3", "1FF", "--width", "8"},
         "Run 'brenlow write --help' for more information.\n"},
        {{"pulse", "--period", "x"}, "Run 'brenlow pulse --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        std::string line = "brenlow";
        for (const std::string& arg : c.args) {
            line += " " + arg;
        }
        SCOPED_TRACE(line);
        err.str("");
        EXPECT_EQ(runArgs(c.args), 2);
        // Matching the end, newline included, fails if anything is written after the hint.
        EXPECT_TRUE(err.str().ends_with(c.hint)) << err.str();
        EXPECT_TRUE(fake::calls().empty());
    }
}

// Each option's description begins on the option's own line: nothing, such
// as an exclusion, widens the left column past its width.
TEST_F(BrenlowCommandLine, HelpGivesEachOptionItsDescriptionOnItsLine) {
    for (const char* command : {"cards", "measure", "read", "write", "pulse"}) {
        SCOPED_TRACE(command);
        out.str("");
        ASSERT_EQ(runArgs({command, "--help"}), 0);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("  -")) {
                // Starting at 2 skips the indent. The single blank in '--count N' does not match,
                // so the first double blank is the gap between the option and its description, and
                // something other than blanks must come after it.
                const std::size_t gap = line.find("  ", 2);
                EXPECT_TRUE(gap != std::string::npos &&
                            line.find_first_not_of(' ', gap) != std::string::npos)
                    << line;
            }
        }
        EXPECT_EQ(out.str().find("Excludes"), std::string::npos);
    }
    out.str("");
    // The blanks in the expected text count, so this also fixes the column where descriptions
    // begin.
    ASSERT_EQ(runArgs({"measure", "--help"}), 0);
    EXPECT_NE(out.str().find("--count N                   Sweeps to make (default 1; not with "
                             "--duration)"),
              std::string::npos)
        << out.str();
}

// A stream that cannot be written, as stdout on a full disk.
class FullStreamBuffer : public std::streambuf {
protected:
    // Single characters arrive here, as there is no buffer to hold them; the end-of-file result
    // makes the stream set badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Strings arrive here, and a count shorter than asked for makes the stream report failure.
    // sync is left as it is and succeeds, so a flush with nothing written shows no error.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

struct UnwritableCase {
    const char* name;
    std::vector<std::string> args;
};

// GoogleTest prints a parameter with this operator when a test fails; being in the namespace of
// the type is what lets it be found.
std::ostream& operator<<(std::ostream& os, const UnwritableCase& c) {
    return os << c.name;
}

class UnwritableOutput : public testing::TestWithParam<UnwritableCase> {
protected:
    void SetUp() override {
        fake::Reset();
        // Cards are present, so a command does not fail for want of one before it comes to
        // writing.
        fake::script().numCards = 2;
    }
};

// Every command says so when its output cannot be written, and fails.
TEST_P(UnwritableOutput, IsSaidAndFails) {
    // Only out refuses; err is a separate, working stream, so the message about the failure can be
    // read.
    FullStreamBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    FakeClock clock;
    std::vector<const char*> argv{"brenlow"};
    for (const std::string& arg : GetParam().args) {
        // Only pointers are stored. They stay valid because the strings belong to the test
        // parameter, which outlives the call.
        argv.push_back(arg.c_str());
    }
    const int status =
        brenlow::cli::run(static_cast<int>(argv.size()), argv.data(), out, err, clock, false);
    // 1 sets a failure while running apart from refused input, which gives 2.
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("brenlow: the output could not be written\n"), std::string::npos)
        << err.str();
}

// Help and version are among the rows although they do no work on a card: with a writable stdout
// they return 0, so here the 1 shows the failed write. cards comes twice, because it has a plain
// and a JSON form of output.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, UnwritableOutput,
    testing::Values(
        UnwritableCase{"Cards", {"cards"}}, UnwritableCase{"CardsJson", {"cards", "--json"}},
        UnwritableCase{"Read", {"read", "mem", "40"}},
        UnwritableCase{"Write", {"write", "mem", "40", "1"}}, UnwritableCase{"Pulse", {"pulse"}},
        UnwritableCase{"Measure", {"measure", "--count", "1", "--interval", "0"}},
        UnwritableCase{"Help", {"--help"}}, UnwritableCase{"CommandHelp", {"read", "--help"}},
        UnwritableCase{"Version", {"--version"}}),
    rowName<UnwritableCase>);

} // namespace
} // namespace cli_tests
