/*
 * Feeds SCPI lines to a session without a socket and compares the replies, the error queue, the
 * log and the calls that reach the fake card. The table's rows go through checkRow(), which builds
 * a new instrument and session for each; the tests after it hold their own session, because they
 * look at the log, at several sessions or at single queue entries. The fake's script and call
 * record are global, so scriptCard() resets them before each test that runs a session. The last
 * test checks the number format of the replies by itself.
 */
#include "server/ScpiSession.h"

#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/NumericReply.h"

#include "card/LoggedWriter.h"
#include "card/StartingSettings.h"
#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brenlow::server::CardSession;
using brenlow::server::Instrument;
using brenlow::server::ScpiSession;
using fake::Call;
using fake::Fn;
using namespace sessionFixture;

class ScpiSessionTable : public testing::TestWithParam<SessionRow> {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_P(ScpiSessionTable, RepliesErrorsAndCardCalls) {
    checkRow(GetParam());
}

const std::string kIdentity = identityReply();

std::vector<SessionRow> sessionRows() {
    // lineReads() and readBacks() look the expected answers up in the script, and the table is
    // made before a test's SetUp() has run. Without this call the expected reads would not hold
    // the values that the tests later see.
    scriptCard();
    // In the last column {} and std::nullopt both leave the card calls unchecked, while
    // std::vector<Call>{} demands that none was made. A period tick is 8 ns, so 1250 of them read
    // as 1.0E-5 s or 100 kHz, and PULS:PER 1.2E-5 becomes 1500. The longest period is 65535 ticks,
    // 5.2428E-4 s. readBacks(8) counts the queries of its row, two for the period and six after
    // it; the settings themselves make no call.
    return {
        {"Identification", false, {"*IDN?"}, kIdentity, {}, std::nullopt},
        {"FrequencyReadsAsTheMeasurementTool",
         false,
         {"MEAS:FREQ? (@20)"},
         "+1.00000E+05\n",
         {},
         lineReads(20)},
        {"LongFormInLowerCase", false, {"measure:frequency? (@20)"}, "+1.00000E+05\n", {}, {}},
        {"ListInTheOrderAsked",
         false,
         {"MEAS:FREQ? (@21,20)"},
         "+1.00000E+00,+1.00000E+05\n",
         {},
         concat({lineReads(21), lineReads(20)})},
        {"NoSignalIsNotANumberAndNoError",
         false,
         {"MEAS:FREQ? (@20,22)"},
         "+1.00000E+05,9.91E+37\n",
         {},
         {}},
        {"DutyCycleIsARatio",
         false,
         {"MEAS:DCYC? (@20:22)"},
         "+5.00000E-01,+2.50000E-01,9.91E+37\n",
         {},
         {}},
        {"DescendingRange", false, {"MEAS:DCYC? (@21:20)"}, "+2.50000E-01,+5.00000E-01\n", {}, {}},
        {"PeriodInSeconds", false, {"MEAS:PER? (@20)"}, "+1.00000E-05\n", {}, {}},
        {"PulseWidthsOnTheSamePath",
         false,
         {"MEAS:PWID? (@21);NWID? (@21)"},
         "+1.00000E-03;+5.00000E-03\n",
         {},
         {}},
        {"BadChannelList", false, {"MEAS:FREQ? (@2x)"}, "", {-102}, std::vector<Call>{}},
        {"ChannelListWithoutAt", false, {"MEAS:FREQ? (20)"}, "", {-102}, std::vector<Call>{}},
        {"Line24", false, {"MEAS:FREQ? (@20,24)"}, "", {-222}, std::vector<Call>{}},
        {"UnknownHeader", false, {"MEAS:VOLT? (@1)"}, "", {-113}, {}},
        {"QueryOnlyAsCommand", false, {"MEAS:FREQ (@20)"}, "", {-113}, std::vector<Call>{}},
        {"MissingParameter", false, {"MEAS:FREQ?"}, "", {-109}, {}},
        {"ParameterNotAllowed", false, {"*IDN? 1"}, "", {-108}, {}},
        {"HeaderErrorDropsTheRestOfTheLine", false, {"FOO;*IDN?"}, "", {-113}, {}},
        {"ExecutionErrorGoesOn", false, {"MEAS:FREQ? (@24);*OPC?"}, "1\n", {-222}, {}},
        {"EmptyLinesAnswerNothing", false, {"", "\r", " ;; "}, "", {}, std::vector<Call>{}},
        {"CarriageReturnBeforeTheLineFeed", false, {"*OPC?\r"}, "1\n", {}, {}},
        {"NulIsWhiteSpace", false, {std::string("*OPC?\0", 6)}, "1\n", {}, {}},
        {"BinaryIsASyntaxError", false, {"\xff\xfe*IDN?"}, "", {-102}, {}},
        // The status byte's MAV: *OPC?'s reply waits to be sent.
        {"SeveralQueriesOneLine", false, {"*OPC?;*STB?"}, "1;16\n", {}, {}},
        {"ErrorQueueFirstInFirstOut",
         false,
         {"FOO", "MEAS:FREQ? (@24)", "SYST:ERR?", "SYSTEM:ERROR:NEXT?", "SYST:ERR?"},
         "-113,\"Undefined header;FOO\"\n-222,\"Data out of range;line 24\"\n"
         "0,\"No error\"\n",
         {},
         {}},
        {"ClearStatus", false, {"FOO", "*CLS", "SYST:ERR:COUN?", "*ESR?"}, "0\n0\n", {}, {}},
        {"EventStatusClearedByReading",
         false,
         {"FOO", "MEAS:FREQ? (@24)", "*STB?", "*ESR?", "*ESR?"},
         "4\n48\n0\n",
         {-113, -222},
         {}},
        {"ScpiVersion", false, {"SYST:VERS?"}, "1999.0\n", {}, {}},
        {"MemoryRead",
         false,
         {"DIAG:REG:MEM? #H40"},
         "305419896\n",
         {},
         std::vector<Call>{mapping(false), {Fn::RelInPortL, 0, 0x40, 0, 0x12345678}}},
        {"MemoryRead16", false, {"DIAG:REG:MEM? 64,16"}, "22136\n", {}, {}},
        {"IoReadByteSelectsMemoryAgain",
         false,
         {"DIAG:REG:IO? 3,8"},
         "128\n",
         {},
         std::vector<Call>{mapping(true), {Fn::RelInPortB, 0, 3, 0, 0x1280}, mapping(false)}},
        {"LastDwordOfTheSpace", false, {"DIAG:REG:MEM? 65532"}, "0\n", {}, {}},
        {"OffsetPastTheSpace",
         false,
         {"DIAG:REG:MEM? 65533", "DIAG:REG:IO? 65536,8"},
         "",
         {-222, -222},
         std::vector<Call>{}},
        {"WidthNotAllowed", false, {"DIAG:REG:MEM? 0,12"}, "", {-222}, std::vector<Call>{}},
        {"RegisterWriteRefused", false, {"DIAG:REG:MEM 64,1"}, "", {-203}, std::vector<Call>{}},
        {"PulseUpdateRefused", false, {"SOUR:PULS:UPD"}, "", {-203}, std::vector<Call>{}},
        {"RegisterWrite",
         true,
         {"DIAG:REG:MEM #H40,#H1234,16"},
         "",
         {},
         std::vector<Call>{mapping(false), {Fn::RelOutPort, 0, 0x40, 0x1234, 0}}},
        {"IoWriteSelectsMemoryAgain",
         true,
         {"DIAG:REG:IO 3,#H80,8"},
         "",
         {},
         std::vector<Call>{mapping(true), {Fn::RelOutPortB, 0, 3, 0x80, 0}, mapping(false)}},
        {"ValueWiderThanTheWidth",
         true,
         {"DIAG:REG:MEM 64,256,8"},
         "",
         {-222},
         std::vector<Call>{}},
        {"PulseSettingsAtTheStart",
         false,
         {"SOUR:PULS:PER?;PER:TICK?", "PULS:NCYC?;COUN?;PAIR?;DIR?;CTRL?;SEL?"},
         "+1.00000E-05;1250\n3;0;C4C5;0;0;0\n",
         {},
         readBacks(8)},
        {"PulseSettingsChanged",
         false,
         {"PULS:PER 1.2E-5;NCYC 10;COUN -5;PAIR c6c7;DIR ON;CTRL 1;SEL off",
          "PULSE:PERIOD:TICKS?;:SOURCE:PULSE:NCYCLES?;COUN?;PAIR?;DIR?;CTRL?;SEL?"},
         "1500;10;-5;C6C7;1;1;0\n",
         {},
         readBacks(7)},
        {"PeriodOutOfRange",
         false,
         {"PULS:PER:TICK 0", "PULS:PER 1", "PULS:NCYC 0", "PULS:COUN 32768"},
         "",
         {-222, -222, -222, -222},
         std::vector<Call>{}},
        {"PinPairNotOfTheSet", false, {"PULS:PAIR C5C6"}, "", {-224}, std::vector<Call>{}},
        // One sign, as SCPI's numbers have: not -1E-5 and then out of range.
        {"PeriodWithTwoSigns", false, {"PULS:PER +-1E-5"}, "", {-102}, std::vector<Call>{}},
        {"SettingsWithUnitsAndLimits",
         false,
         {"PULS:PER 20 us;PER?", "PULS:PER MAX;PER?;PER? MIN;PER? DEF",
          "PULS:PER:TICK 1.25E3;TICK?", "PULS:NCYC MIN;NCYC?;NCYC? MAX;COUN? MIN;COUN? MAX",
          "PULS:DIR 2;DIR?;CTRL 0.4;CTRL?"},
         "+2.00000E-05\n+5.24280E-04;+8.00000E-09;+1.00000E-05\n1250\n1;65535;-32767;32767\n1;0\n",
         {},
         {}},
        {"LimitQueryOfAnotherWord", false, {"PULS:PER? 5", "PULS:NCYC? ON"}, "", {-224, -224}, {}},
        {"NumericSuffixOne",
         false,
         {"SOUR1:PULS:NCYC?", "SOURCE1:PULSE:PAIR?", "SOUR2:PULS:NCYC?", "SOUR01:PULS:NCYC?"},
         "3\nC4C5\n",
         {-114, -114},
         {}},
        {"ResetRestoresTheStartingSettings",
         false,
         {"PULS:NCYC 7", "*RST", "PULS:NCYC?"},
         "3\n",
         {},
         readBacks(1)},
    };
}

// The register rows in numbers: 0x12345678 reads as 305419896 whole and as 0x5678, 22136, in 16
// bits; the byte at I/O 3 is the low one of 0x1280, 128. An I/O access selects I/O space, makes
// its one call and selects memory again. That last step matters because the measurement rows show
// no mapping call: they read whichever space was left selected.
INSTANTIATE_TEST_SUITE_P(Lines, ScpiSessionTable, testing::ValuesIn(sessionRows()),
                         rowName<SessionRow>);

// A session that may write, with its log kept. The members are built in this order and destroyed
// in reverse: the instrument's sink appends to log, and card and session are built on the ones
// before them, so moving a declaration can leave one using a member that does not exist yet.
class ScpiSessionTest : public testing::Test {
protected:
    void SetUp() override { scriptCard(); }
    std::vector<std::string> log;
    Instrument instrument{0, true, brenlow::kVersion,
                          [this](const std::string& line) { log.push_back(line); }};
    CardSession card{instrument};
    ScpiSession session{commands(), card, "127.0.0.1:40000"};
};

TEST_F(ScpiSessionTest, EveryLineAnswersTwentyFourValues) {
    const std::string reply = session.execute("MEAS:FREQ? (@0:23)");
    EXPECT_EQ(std::count(reply.begin(), reply.end(), ','), 23);
    // Five reads for each of the 24 lines make 120 calls; the exact total also rules out a mapping
    // call between lines.
    EXPECT_EQ(fake::calls().size(), 24u * 5u);
}

// The pulse update is the output tool's: the same writes in the same order
// and the same log lines, each behind the client's address, after reading
// back what the card runs.
TEST_F(ScpiSessionTest, PulseUpdateMakesTheOutputToolsWrites) {
    std::vector<std::string> direct;
    brenlow::LoggedWriter writer([&](const std::string& line) { direct.push_back(line); });
    // The output tool's routine runs first, on the same fake, to record the calls and log lines
    // that the session has to repeat.
    const auto outcome = brenlow::runMotorControlUpdate(brenlow::startingInputs(0), writer);
    // The summary comes back in the outcome, while the session logs it as its last line, so it
    // joins the expected lines here.
    direct.push_back(outcome.summary);
    const std::vector<Call> directCalls = fake::calls();
    // directCalls is a copy and survives this. Without the clearing, the session's calls would
    // stand behind the direct ones and the comparison would fail.
    fake::calls().clear();

    EXPECT_EQ(session.execute("SOURCE:PULSE:UPDATE"), "");
    EXPECT_EQ(fake::calls(), concat({readBacks(1), directCalls}));
    ASSERT_EQ(log.size(), direct.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i], "127.0.0.1:40000: " + direct[i]);
    }
    EXPECT_EQ(log.back(), "127.0.0.1:40000: Generated 3 pulses, 1250/0, on pin C4 & C5");
    EXPECT_EQ(session.errors().count(), 0u);
}

TEST_F(ScpiSessionTest, FailedPulseUpdateIsAHardwareError) {
    // A write to offset 0x68 now reports status E002, which the update must turn into one error
    // that carries the summary of the failure.
    fake::script().writeStatusAt[0x68] = 0xE002;
    session.execute("PULS:UPD");
    ASSERT_EQ(session.errors().count(), 1u);
    EXPECT_EQ(session.errors().popText(),
              "-240,\"Hardware error;Failed to generate 3 pulses, 1250/0, on pin C4 & C5\"");
    // Four 32 bit writes are expected in all with the failure at 0x68, so a change in where the
    // update stops or how often it tries shows up here.
    EXPECT_EQ(std::count_if(fake::calls().begin(), fake::calls().end(),
                            [](const Call& c) { return c.fn == Fn::RelOutPortL; }),
              4);
}

TEST_F(ScpiSessionTest, WritesAreLoggedWithThePeer) {
    session.execute("DIAG:REG:MEM 64,#HFF,8");
    ASSERT_EQ(log.size(), 1u);
    // The log gives offset and value in hexadecimal: 64 is +40.
    EXPECT_EQ(log[0], "127.0.0.1:40000: Mem +40 < FF Status: 0000");
}

TEST_F(ScpiSessionTest, RefusedWritesAreLoggedWithThePeer) {
    // A second instrument, as the fixture's own allows writes. It logs into the same list, where
    // the port 40001 tells its session apart.
    Instrument readOnly(0, false, "1", [this](const std::string& line) { log.push_back(line); });
    CardSession guestCard(readOnly);
    ScpiSession guest(commands(), guestCard, "127.0.0.1:40001");
    guest.execute("DIAG:REG:IO 3,128,8");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "127.0.0.1:40001: refused DIAG:REG:IO 3,128,8 (-203 command protected: "
                      "writes are not allowed)");
}

TEST_F(ScpiSessionTest, QueueOverflowReplacesTheNewest) {
    // The queue holds 20: FOO0 to FOO18 keep their places, the twentieth becomes -350, and FOO19
    // to FOO24 are lost. Asking for the count takes no entry out.
    for (int i = 0; i < 25; ++i) {
        session.execute("FOO" + std::to_string(i));
    }
    EXPECT_EQ(session.execute("SYST:ERR:COUN?"), "20\n");
    const auto& errors = session.errors().errors();
    // Checked before popText(), which takes the oldest entry out and would shift the places.
    EXPECT_EQ(errors.front().detail, "FOO0");
    EXPECT_EQ(errors[18].detail, "FOO18");
    EXPECT_EQ(errors.back().code, -350);
    EXPECT_EQ(session.errors().popText(), "-113,\"Undefined header;FOO0\"");
}

TEST_F(ScpiSessionTest, ErrorDetailIsQuotable) {
    // The parameter arrives as "a""b" with its four quotes. Inside the quoted error text each of
    // them is doubled, which gives eight, so that a client can find the end of the string.
    session.execute("PULS:PAIR \"a\"\"b\"");
    EXPECT_EQ(session.errors().popText(),
              "-224,\"Illegal parameter value;\"\"a\"\"\"\"b\"\" is not C4C5 or C6C7\"");
}

TEST_F(ScpiSessionTest, SessionsHaveTheirOwnErrorQueues) {
    // Both sessions share one instrument, yet an error of one must not appear in the other's
    // queue.
    CardSession otherCard(instrument);
    ScpiSession other(commands(), otherCard, "127.0.0.1:40001");
    session.execute("FOO");
    EXPECT_EQ(other.execute("SYST:ERR?"), "0,\"No error\"\n");
    EXPECT_EQ(session.execute("SYST:ERR?"), "-113,\"Undefined header;FOO\"\n");
}

TEST_F(ScpiSessionTest, InputOverrunQueuesAndLogs) {
    session.reportInputOverrun(4096);
    EXPECT_EQ(session.execute("SYST:ERR?"),
              "-363,\"Input buffer overrun;line of 4096+ bytes dropped\"\n");
    EXPECT_EQ(log.size(), 1u);
}

} // namespace

namespace {

// Five decimals, rounded, with a sign on both parts: 41666666.67 has a mantissa of 4.166667, which
// rounds up to 4.16667. Zero counts as positive, and the exponent has at least two digits and
// grows to three at 1e100.
TEST(Nr3Text, SignMantissaAndExponent) {
    using brenlow::server::nr3Text;
    EXPECT_EQ(nr3Text(1e5), "+1.00000E+05");
    EXPECT_EQ(nr3Text(41666666.666666664), "+4.16667E+07");
    EXPECT_EQ(nr3Text(-5e-6), "-5.00000E-06");
    EXPECT_EQ(nr3Text(0), "+0.00000E+00");
    EXPECT_EQ(nr3Text(1e100), "+1.00000E+100");
}

} // namespace
