// The limit test without a socket: CALCulate:LIMit's limits read exactly in
// each function's unit, its state and FAIL? on a channel list, the
// QUEStionable bits a failing reading sets, each connection's test its
// own; and the table of rules and readings every front end shares, judged
// through the commands as brenlow check and Vantrel judge it.
#include "server/LimitTest.h"

#include "card/LimitRule.h"
#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/CardStatus.h"
#include "server/ScpiSession.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/LimitVerdicts.h"
#include "support/RowName.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using brenlow::Decimal;
using brenlow::LimitVerdict;
using brenlow::LineCounts;
using brenlow::LineQuantity;
using brenlow::server::CardSession;
using brenlow::server::Instrument;
using brenlow::server::LimitRange;
using brenlow::server::LimitTest;
using brenlow::server::ScpiSession;
using fake::Call;
using namespace sessionFixture;

class LimitCommands : public testing::TestWithParam<SessionRow> {
protected:
    // Scripts the card afresh for each row, so nothing a row leaves behind reaches the next one.
    void SetUp() override { scriptCard(); }
};

// A row's messages run in order on one session. Its replies are compared as one text, a newline
// ending each message's reply, then the queued error codes and the card calls in their order.
TEST_P(LimitCommands, RepliesErrorsAndCardCalls) {
    checkRow(GetParam());
}

// Line 20 between 99 and 101 kHz and line 21 (1 Hz) the same, both under
// test: line 20 passes, line 21 reads below.
const std::string kBothUnderTest = "CONF:FREQ (@20,21);:CALC:LIM:LOW 99 kHz;UPP 101 kHz;STAT ON";
const std::string kVerdicts = "CALC:LIM:FAIL?;FAIL? (@20,21);:STAT:QUES:COND?";

// GoogleTest calls this while it registers the tests, before a SetUp has run, so the card is
// scripted here before the expected calls are put together.
std::vector<SessionRow> limitRows() {
    scriptCard();
    // Expected by the rows that only set or query: limits, states and verdicts are kept by the
    // session and cost no card call.
    const std::vector<Call> none;
    // Rules the rows pin down: a line's failure latches until CLEar or *RST, while the condition
    // bits follow the last reading. A lower limit may be set above the upper one. Limits are
    // decimals, so 99.99999999 kHz comes back as +9.999999999E+04 and is not rounded to 1E5. A
    // number of 19 digits or an exponent of 31 is refused with -222, but 1E30 is taken. Missing
    // readings fail both limits: 6176 is 2048 + 4096 + 32. A status byte of 72 is the QUEStionable
    // summary, 8, plus the master summary, 64.
    return {
        {"DefaultsAreTheWidestRange",
         false,
         {"CALC:LIM:LOW? (@20);UPP? (@20)", "CONF:DCYC (@20)", "CALC:LIM:LOW? (@20);UPP? (@20)"},
         "+0.00000E+00;+1.25000E+08\n+0.00000E+00;+1.00000E+00\n",
         {},
         none},
        {"NamedLimitsOfEachFunction",
         false,
         {"CONF:FREQ (@20);:CALC:LIM:UPP? MAX;LOW? MIN;UPP? DEF;LOW? DEF",
          "CONF:PER (@20);:CALC:LIM:UPP? MAX", "CONF:PWID (@20);:CALC:LIM:UPP? MAXIMUM",
          "CONF:NWID (@20);:CALC:LIM:UPP? MAX", "CONF:DCYC (@20);:CALC:LIM:UPP? MAX"},
         "+1.25000E+08;+0.00000E+00;+1.25000E+08;+0.00000E+00\n+3.435973836E+01\n"
         "+5.24280E-01\n+5.24280E-01\n+1.00000E+00\n",
         {},
         none},
        {"NamedLimitsSet",
         false,
         {"CALC:LIM:LOW 1 kHz,(@20);UPP 2 kHz,(@20)", "CALC:LIM:LOW MAX,(@20);UPP MIN,(@20)",
          "CALC:LIM:LOW? (@20);UPP? (@20)", "CALC:LIM:LOW DEF,(@20);UPP DEF,(@20)",
          "CALC:LIM:LOW? (@20);UPP? (@20)"},
         "+1.25000E+08;+0.00000E+00\n+0.00000E+00;+1.25000E+08\n",
         {},
         none},
        {"LimitsKeepEveryDigit",
         false,
         {"CALC:LIM:LOW 99.99999999 kHz,(@20);UPP 100000.00000001,(@20)",
          "CALC:LIM:LOW? (@20);UPP? (@20)"},
         "+9.999999999E+04;+1.0000000000001E+05\n",
         {},
         none},
        {"SignedLimits",
         false,
         {"CALC:LIM:LOW -1,(@20);UPP +.5E6,(@20)", "CALC:LIM:LOW? (@20);UPP? (@20)"},
         "-1.00000E+00;+5.00000E+05\n",
         {},
         none},
        {"WithoutAListTheConfiguredLines",
         false,
         {"CONF:FREQ (@20,21)", "CALC:LIM:UPP 2 kHz", "CALC:LIM:UPP? (@19:22)", "CALC:LIM:UPP?"},
         "+1.25000E+08,+2.00000E+03,+2.00000E+03,+1.25000E+08\n+2.00000E+03,+2.00000E+03\n",
         {},
         none},
        {"LimitsOfEachFunctionApart",
         false,
         {"CONF:FREQ (@20)", "CALC:LIM:UPP 101 kHz", "CONF:PER (@20)", "CALC:LIM:UPP 11 us",
          "CALC:LIM:UPP?", "CONF:FREQ (@20)", "CALC:LIM:UPP?"},
         "+1.10000E-05\n+1.01000E+05\n",
         {},
         none},
        {"DutyCycleAsARatio",
         false,
         {"CONF:DCYC (@20);:CALC:LIM:LOW 0.45;UPP 55E-2", "CALC:LIM:LOW?;UPP?"},
         "+4.50000E-01;+5.50000E-01\n",
         {},
         none},
        {"UnitsOfTheFunction",
         false,
         {"CALC:LIM:UPP 1 us,(@20)", "CONF:DCYC (@20)", "CALC:LIM:UPP 1 Hz",
          "CONF:NWID (@20);:CALC:LIM:LOW 40 US;LOW?"},
         "+4.00000E-05\n",
         {-131, -138},
         none},
        {"LimitsPastTheExactBounds",
         false,
         {"CALC:LIM:UPP 1234567890123456789,(@20)", "CALC:LIM:UPP 1E31,(@20)",
          "CALC:LIM:LOW 1E-31,(@20)", "CALC:LIM:UPP 1E30,(@20);UPP? (@20)"},
         "+1.00000E+30\n",
         {-222, -222, -222},
         none},
        {"MalformedLimits",
         false,
         {"CALC:LIM:UPP ABC,(@20)", "CALC:LIM:UPP 1,(@24)", "CALC:LIM:UPP",
          "CALC:LIM:UPP 1,(@20),3", "CALC:LIM:UPP? FOO", "CALC:LIM:UPP? (@20"},
         "",
         {-102, -222, -109, -108, -224, -102},
         none},
        {"StateOfEachLine",
         false,
         {"CALC:LIM:STAT ON,(@20,21)", "CALC:LIM:STAT? (@19:22)", "CALC:LIM OFF,(@21)",
          "CALCULATE1:LIMIT:STATE? (@21)", "CALC:LIM:STAT MAYBE"},
         "0,1,1,0\n0\n",
         {-102},
         none},
        {"PassingAndFailingLines",
         false,
         {kBothUnderTest, "READ?", kVerdicts},
         "+1.00000E+05,+1.00000E+00\n1;0,1;2048\n",
         {},
         concat({lineReads(20), lineReads(21)})},
        {"ReadingsOnTheLimitsPass",
         false,
         {"CONF:FREQ (@20);:CALC:LIM:LOW 100 kHz;UPP 100 kHz;STAT ON", "READ?",
          "CALC:LIM:FAIL?;:STAT:QUES:COND?"},
         "+1.00000E+05\n0;0\n",
         {},
         lineReads(20)},
        {"AboveSetsItsOwnBit",
         false,
         {"CONF:FREQ (@20);:CALC:LIM:UPP 99.999 kHz;STAT ON", "READ?",
          "CALC:LIM:FAIL?;:STAT:QUES:COND?"},
         "+1.00000E+05\n1;4096\n",
         {},
         lineReads(20)},
        {"NoReadingKeepsToNeitherLimit",
         false,
         {"CONF:FREQ (@22);:CALC:LIM:STAT ON", "READ?", "CALC:LIM:FAIL?;:STAT:QUES:COND?"},
         "9.91E+37\n1;6176\n",
         {},
         lineReads(22)},
        {"ConditionFollowsTheLastReadingFailureStays",
         false,
         {kBothUnderTest, "READ?", "READ? (@20)", kVerdicts, "STAT:QUES?"},
         "+1.00000E+05,+1.00000E+00\n+1.00000E+05\n1;0,1;0\n2048\n",
         {},
         concat({lineReads(20), lineReads(21), lineReads(20)})},
        {"ConditionsOfEachFunctionApart",
         false,
         {kBothUnderTest, "READ?", "MEAS:DCYC? (@20,21)", "STAT:QUES:COND?", "MEAS:FREQ? (@20)",
          "STAT:QUES:COND?"},
         "+1.00000E+05,+1.00000E+00\n+5.00000E-01,+2.50000E-01\n2048\n+1.00000E+05\n0\n",
         {},
         concat({lineReads(20), lineReads(21), lineReads(20), lineReads(21), lineReads(20)})},
        {"ClearEndsTheFailures",
         false,
         {kBothUnderTest, "READ?", "CALC:LIM:CLE", kVerdicts, "CALC:LIM:CLEAR:IMMEDIATE (@20)"},
         "+1.00000E+05,+1.00000E+00\n0;0,0;0\n",
         {-108},
         concat({lineReads(20), lineReads(21)})},
        {"TestOffJudgesNothing",
         false,
         {kBothUnderTest, "CALC:LIM:STAT OFF,(@21)", "READ?", kVerdicts},
         "+1.00000E+05,+1.00000E+00\n0;0,0;0\n",
         {},
         concat({lineReads(20), lineReads(21)})},
        {"EveryReadingIsJudgedAsItIsTaken",
         false,
         {kBothUnderTest, "INIT", "CALC:LIM:FAIL?;CLE", "FETC?", "CALC:LIM:FAIL?",
          "TRIG:SOUR BUS;:INIT;:CALC:LIM:FAIL?", "*TRG", "CALC:LIM:FAIL?;CLE", "MEAS:FREQ? (@21)",
          "CALC:LIM:FAIL?"},
         "1\n+1.00000E+05,+1.00000E+00\n0\n0\n1\n+1.00000E+00\n1\n",
         {},
         concat({lineReads(20), lineReads(21), lineReads(20), lineReads(21), lineReads(21)})},
        {"ResetEndsTheTest",
         false,
         {kBothUnderTest, "READ?", "*RST",
          "CALC:LIM:STAT? (@20,21);LOW? (@20);UPP? (@20);FAIL?;:STAT:QUES:COND?"},
         "+1.00000E+05,+1.00000E+00\n0,0;+0.00000E+00;+1.25000E+08;0;0\n",
         {},
         concat({lineReads(20), lineReads(21)})},
        // A test executive's use of the status model: the limit bits
        // enabled, a failing reading raises QUES and the master summary.
        {"FailuresSummariseIntoTheStatusByte",
         false,
         {"STAT:QUES:ENAB 6144;*SRE 8", kBothUnderTest, "*STB?", "READ?", "*STB?", "STAT:QUES?",
          "*STB?"},
         "0\n+1.00000E+05,+1.00000E+00\n72\n2048\n0\n",
         {},
         concat({lineReads(20), lineReads(21)})},
        {"LoadingWithoutAFolderIsRefused",
         false,
         {"MMEM:LOAD:LIM \"bench.limits\"", "MMEM:LOAD:LIM bench.limits",
          "MMEMORY:LOAD:LIMIT 'bench.limits'"},
         "",
         {-251, -104, -251},
         none},
    };
}

// The row names become part of the test names, so they must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, LimitCommands, testing::ValuesIn(limitRows()),
                         rowName<SessionRow>);

// The row checks the error code; the log is compared here because it adds what the code cannot
// show, the peer, the command as sent and the reason.
TEST(LimitCommandsLog, RefusedLoadsAreLoggedWithThePeer) {
    scriptCard();
    const auto log =
        checkRow({"NoFolder", false, {"MMEM:LOAD:LIM \"bench.limits\""}, "", {-251}, {}});
    EXPECT_EQ(log, std::vector<std::string>{"127.0.0.1:40000: refused MMEM:LOAD:LIM "
                                            "\"bench.limits\" (-251 missing mass storage: no "
                                            "limits folder (brenlow serve --limits-folder))"});
}

// Two connections to one instrument: one's limits, state and failures are
// its own, and judge none of the other's readings.
TEST(LimitCommandsConnections, EachConnectionHasItsOwnTest) {
    scriptCard();
    // Declared before the card sessions that refer to it, so that it is destroyed after them.
    Instrument instrument(0, false, brenlow::kVersion, [](const std::string&) {});
    CardSession firstCard(instrument);
    CardSession secondCard(instrument);
    ScpiSession first(commands(), firstCard, "127.0.0.1:40000");
    ScpiSession second(commands(), secondCard, "127.0.0.1:40001");
    first.execute(kBothUnderTest);
    EXPECT_EQ(second.execute("READ? (@20,21)"), "+1.00000E+05,+1.00000E+00\n");
    // The second's upper limit is still the widest, 125 MHz, although the first has set 101 kHz
    // for the same line.
    EXPECT_EQ(second.execute(kVerdicts + ";:CALC:LIM:STAT? (@20,21);UPP? (@21)"),
              "0;0,0;0;0,0;+1.25000E+08\n");
    // Still no failure: the failing value has been read by now, but by the other connection.
    EXPECT_EQ(first.execute(kVerdicts), "0;0,0;0\n");
    EXPECT_EQ(first.execute("READ?"), "+1.00000E+05,+1.00000E+00\n");
    EXPECT_EQ(first.execute(kVerdicts), "1;0,1;2048\n");
    // Both ways of ending a test are tried on the second connection; the first's latched failure
    // and its condition bit must outlast them.
    EXPECT_EQ(second.execute("*RST;:CALC:LIM:CLE;:STAT:QUES:COND?"), "0\n");
    EXPECT_EQ(first.execute(kVerdicts), "1;0,1;2048\n");
}

// The test itself: a file's rules of one line and quantity share the range
// each of them accepts, switch the line's test on, and leave the rest.
TEST(LimitTestModel, LoadedRulesNarrowEachOtherAndSwitchTheirLinesOn) {
    LimitTest test;
    // Set before loading, on a line the file does not name, to show that loading leaves other
    // lines' limits in place.
    test.setUpper(3, LineQuantity::Frequency, brenlow::decimal(7));
    const auto file = brenlow::parseLimits("C4:freq=100kHz±1%\n"
                                           "20:freq=100.5kHz±1%\n"
                                           "C4:freq=100kHz±5%\n"
                                           "C5:duty=50%±5\n");
    ASSERT_TRUE(file.ok());
    test.load(file.limits);
    // The highest minimum and the lowest maximum win: 100 kHz ±1% gives 99000 to 101000, 100.5 kHz
    // ±1% gives 99495 to 101505, and ±5% gives 95000 to 105000, which leaves 99495 to 101000.
    EXPECT_EQ(test.range(20, LineQuantity::Frequency),
              (LimitRange{brenlow::decimal(99495), brenlow::decimal(101000)}));
    // The model holds a duty cycle in percent, 45 to 55, whereas the commands take and answer a
    // ratio.
    EXPECT_EQ(test.range(21, LineQuantity::Duty),
              (LimitRange{brenlow::decimal(45), brenlow::decimal(55)}));
    // Ranges are kept for each quantity apart: the frequency rules do not touch the same line's
    // duty cycle.
    EXPECT_EQ(test.range(20, LineQuantity::Duty), LimitTest::defaultRange(LineQuantity::Duty));
    EXPECT_EQ(test.range(3, LineQuantity::Frequency), (LimitRange{Decimal{}, brenlow::decimal(7)}));
    EXPECT_TRUE(test.enabled(20));
    EXPECT_TRUE(test.enabled(21));
    // Setting a limit does not switch a line's test on; loading a rule for the line does.
    EXPECT_FALSE(test.enabled(3));
}

// The table of rules and readings every front end shares, through the
// commands: the rule's range sent as SCPI numbers in the function's unit
// with a suffix, read by READ?; and the rule itself in a limits file,
// loaded by MMEMory:LOAD:LIMit and read by MEASure?. Both give the table's
// verdict, on every limit: FAIL? and the QUEStionable limit bits.
class LimitVerdictsThroughScpi : public testing::TestWithParam<LimitVerdictRow> {
protected:
    void SetUp() override {
        // Has to come before the row's counts, which replace some of the registers it scripts.
        scriptCard();
        const LineCounts& counts = GetParam().counts;
        auto& reads = fake::script().reads;
        reads[0x1500 + 0x1C] = counts.period;
        reads[0x1500 + 0x20] = counts.lowPulse;
        reads[0x1500 + 0x24] = counts.highPulse;
        reads[0x1500 + 0x30] = counts.dutyLow;
        reads[0x1500 + 0x34] = counts.dutyHigh;
        std::string pattern = std::string(BRENLOW_TEST_SCRATCH) + "/verdicts-XXXXXX";
        // mkdtemp creates only the last folder of its path, so the parent has to exist before the
        // call.
        std::filesystem::create_directories(BRENLOW_TEST_SCRATCH);
        // mkdtemp replaces the XXXXXX in the string itself, so the pattern must be writable and
        // holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // GoogleTest calls this after a failed assertion too, so the folder does not outlive its test.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

// How a quantity is spoken of in SCPI: the function's name, the unit suffix, and the power of ten
// between the rule's unit and the command's. That is 2 for the duty cycle, percent against a
// ratio, and 0 for the others.
struct FunctionOf {
    const char* name;
    const char* suffix;
    int basePowerOfTen;
};

// The suffixes come with and without a space before the unit, and the commands have to take both.
// Period leaves the switch and shares the final return, which gives the function a result on every
// path.
FunctionOf functionOf(LineQuantity quantity) {
    switch (quantity) {
    case LineQuantity::Frequency:
        return {"FREQ", " HZ", 0};
    case LineQuantity::Duty:
        return {"DCYC", "", 2};
    case LineQuantity::LowPulse:
        return {"NWID", " S", 0};
    case LineQuantity::HighPulse:
        return {"PWID", "S", 0};
    case LineQuantity::Period:
        break;
    }
    return {"PER", " S", 0};
}

// The decimal in the function's unit as SCPI's digits and exponent.
std::string scpiNumber(Decimal value, const FunctionOf& function) {
    // Works on the digits and the exponent, never through floating point, so the limit sent is
    // exactly the rule's. A duty cycle of 45 percent, held as 45 with exponent 0, becomes "45E-2",
    // a ratio of 0.45.
    return std::to_string(value.significand) + "E" +
           std::to_string(value.exponent - function.basePowerOfTen) + function.suffix;
}

// Builds the text verdictOf() returns, so the two can be compared directly: "0;0" for a pass, "1;"
// and the lower limit's bit for a reading below.
std::string expectedVerdict(LimitVerdict verdict) {
    namespace cardStatus = brenlow::server::cardStatus;
    // The last case is a reading that kept to neither limit, such as a missing one: it sets both
    // bits at once.
    const int bits = verdict == LimitVerdict::Pass    ? 0
                     : verdict == LimitVerdict::Below ? cardStatus::kLowerLimitFailed
                     : verdict == LimitVerdict::Above ? cardStatus::kUpperLimitFailed
                                                      : cardStatus::kLimitFailed;
    return std::string(verdict == LimitVerdict::Pass ? "0" : "1") + ";" + std::to_string(bits) +
           "\n";
}

// FAIL? and the limit bits of the QUEStionable condition.
std::string verdictOf(ScpiSession& session) {
    // The condition can hold other bits, which would spoil the comparison. From "1;6176" the
    // number after the semicolon is masked to its limit bits, 6144, and "1;6144" is returned.
    const std::string reply = session.execute("CALC:LIM:FAIL?;:STAT:QUES:COND?");
    const std::size_t split = reply.find(';');
    const int condition = std::stoi(reply.substr(split + 1));
    return reply.substr(0, split + 1) +
           std::to_string(condition & brenlow::server::cardStatus::kLimitFailed) + "\n";
}

TEST_P(LimitVerdictsThroughScpi, TheCommandsGiveTheTablesVerdict) {
    const LimitVerdictRow& row = GetParam();
    const brenlow::LimitRule rule = brenlow::parseLimitRule(row.rule);
    ASSERT_EQ(rule.line, 20);
    const FunctionOf function = functionOf(rule.quantity);
    // Serves both halves of the test. Limits belong to a connection, so those sent as numbers do
    // not reach the session that loads the file.
    Instrument instrument(0, false, brenlow::kVersion, [](const std::string&) {});
    {
        // The block ends the first session before the second starts on the same instrument.
        CardSession card(instrument);
        ScpiSession session(commands(), card, "127.0.0.1:40000");
        EXPECT_EQ(session.execute(std::string("CONF:") + function.name + " (@20);:CALC:LIM:LOW " +
                                  scpiNumber(rule.minimum, function) + ";UPP " +
                                  scpiNumber(rule.maximum, function) + ";STAT ON"),
                  "");
        session.execute("READ?");
        EXPECT_EQ(verdictOf(session), expectedVerdict(row.verdict)) << "by numbers";
        // The detail behind << is evaluated only if the check fails, that is when the queue has an
        // entry for front() to return.
        EXPECT_EQ(session.errors().count(), 0u) << session.errors().errors().front().detail;
    }

    // The temporary stream is closed at the end of this statement, so the rule is on disk before
    // MMEM:LOAD:LIM reads it.
    std::ofstream(folder / "row.limits", std::ios::binary) << row.rule << "\n";
    // open() returns either the folder or an error text; std::get throws on the text, which fails
    // the test here and not at the load.
    instrument.setLimitsFolder(
        std::get<brenlow::server::LimitsFolder>(brenlow::server::LimitsFolder::open(folder)));
    CardSession card(instrument);
    ScpiSession session(commands(), card, "127.0.0.1:40000");
    EXPECT_EQ(session.execute("MMEM:LOAD:LIM \"row.limits\""), "");
    // No STAT ON is sent in this half: loading the rule has already switched the line's test on,
    // so the reading MEASure? takes is judged.
    session.execute(std::string("MEAS:") + function.name + "? (@20)");
    EXPECT_EQ(verdictOf(session), expectedVerdict(row.verdict)) << "by the limits file";
    EXPECT_EQ(session.errors().count(), 0u) << session.errors().errors().front().detail;
}

INSTANTIATE_TEST_SUITE_P(Table, LimitVerdictsThroughScpi, testing::ValuesIn(limitVerdictRows()),
                         rowName<LimitVerdictRow>);

} // namespace
