// The status model without a socket: a register's transition filters, the
// event bit of each error class, the status byte's summaries, and then the
// common and STATus commands on a session with the scripted card, whose
// readings set the conditions.
#include "server/StatusRegisters.h"

#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using brenlow::server::StatusRegister;
using brenlow::server::StatusRegisters;
using namespace sessionFixture;

// One run of a fresh register: both filters, the changes made to it and what they must latch.
// events has one entry for each change, 0 where nothing was latched; condition is the state after
// the last change.
struct TransitionRow {
    std::string name;
    uint16_t positive = StatusRegister::kBits;
    uint16_t negative = 0;
    // Conditions set in turn, the event read (and cleared) after each.
    std::vector<std::pair<uint16_t, bool>> conditions;
    std::vector<uint16_t> events;
    uint16_t condition = 0;
};

TEST(StatusRegister, TransitionFiltersLatchChanges) {
    // Setting 32 twice latches it once, as only a change counts. 512 and then 32 latch separately,
    // since the event is read in between, but both stay in the condition: 512 + 32 = 544. A bit
    // outside the filters still reaches the condition and leaves the event at 0.
    const std::vector<TransitionRow> rows = {
        {"RisingLatchesByDefault", StatusRegister::kBits, 0, {{32, true}}, {32}, 32},
        {"StayingSetLatchesOnce", StatusRegister::kBits, 0, {{32, true}, {32, true}}, {32, 0}, 32},
        {"FallingIsNotLatchedByDefault",
         StatusRegister::kBits,
         0,
         {{32, true}, {32, false}},
         {32, 0},
         0},
        {"FallingLatchesThroughTheNegativeFilter", 0, 32, {{32, true}, {32, false}}, {0, 32}, 0},
        {"BothFilters", 32, 32, {{32, true}, {32, false}}, {32, 32}, 0},
        {"OnlyTheBitsOfTheMask",
         StatusRegister::kBits,
         0,
         {{512, true}, {32, true}},
         {512, 32},
         544},
        {"FilteredOutBitsNeverLatch", 512, 0, {{32, true}, {512, true}}, {0, 512}, 544},
    };
    for (const TransitionRow& row : rows) {
        SCOPED_TRACE(row.name);
        StatusRegister reg;
        reg.positiveTransitions = row.positive;
        reg.negativeTransitions = row.negative;
        std::vector<uint16_t> events;
        for (const auto& [mask, on] : row.conditions) {
            reg.setCondition(mask, on);
            // takeEvent() clears what it returns, so each entry holds just what this change
            // latched.
            events.push_back(reg.takeEvent());
        }
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(reg.condition(), row.condition);
    }
}

TEST(StatusRegister, PresetEnablesNoneAndLatchesRisingOnly) {
    StatusRegister reg;
    reg.enable = 7;
    reg.positiveTransitions = 0;
    reg.negativeTransitions = 5;
    // Set before preset() to show that the condition survives it: a preset resets how changes are
    // reported, not the state itself.
    reg.setCondition(2, true);
    reg.preset();
    EXPECT_EQ(reg.enable, 0);
    EXPECT_EQ(reg.positiveTransitions, StatusRegister::kBits);
    EXPECT_EQ(reg.negativeTransitions, 0);
    EXPECT_EQ(reg.condition(), 2);
}

TEST(StatusRegisters, EachErrorClassSetsItsEventBit) {
    // The hundreds decide: -1xx gives 0x20, -2xx 0x10, -4xx 0x04, while -3xx, -500 and the
    // positive code 1 give 0x08. The rows take both ends of the first four ranges, where a
    // comparison that is off by one would show.
    const std::vector<std::pair<int, uint8_t>> rows = {
        {-100, 0x20}, {-102, 0x20}, {-199, 0x20}, {-200, 0x10}, {-222, 0x10}, {-299, 0x10},
        {-300, 0x08}, {-330, 0x08}, {-350, 0x08}, {-363, 0x08}, {-399, 0x08}, {-400, 0x04},
        {-430, 0x04}, {-499, 0x04}, {-500, 0x08}, {1, 0x08},
    };
    for (const auto& [code, bit] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(brenlow::server::eventStatusBitOf(code), bit);
        StatusRegisters status;
        status.recordError(code);
        EXPECT_EQ(status.takeEventStatus(), bit);
        EXPECT_EQ(status.takeEventStatus(), 0);
    }
}

// The first argument stands for a queued error, 0x04, and the second for a reply that waits, 0x10.
// One object goes through all the steps, so the values build on each other and the order of the
// lines matters.
TEST(StatusRegisters, StatusByteSummaries) {
    StatusRegisters status;
    EXPECT_EQ(status.statusByte(false, false), 0);
    EXPECT_EQ(status.statusByte(true, false), 0x04);
    EXPECT_EQ(status.statusByte(false, true), 0x10);
    status.questionable.setCondition(32, true);
    EXPECT_EQ(status.statusByte(false, false), 0) << "a summary needs its enable";
    status.questionable.enable = 32;
    // The event was latched before its enable was set and still counts: the summary is worked out
    // from both when the byte is asked for.
    EXPECT_EQ(status.statusByte(false, false), 0x08);
    status.operation.enable = 32;
    status.operation.setCondition(32, true);
    EXPECT_EQ(status.statusByte(false, false), 0x88);
    status.recordError(-113);
    EXPECT_EQ(status.statusByte(false, false), 0x88) << "the event summary needs *ESE";
    status.eventStatusEnable = 0x20;
    EXPECT_EQ(status.statusByte(false, false), 0xA8);
    status.setServiceRequestEnable(0xFF);
    EXPECT_EQ(status.serviceRequestEnable(), 0xBF) << "bit 6 of *SRE is ignored";
    // 0xA8 gains bit 6, 0x40, because an enabled bit is set. With 0x10 enabled alone, the master
    // summary needs a waiting reply: 0xA8 without one, and 0xA8 + 0x10 + 0x40 = 0xF8 with it.
    EXPECT_EQ(status.statusByte(false, false), 0xE8) << "the master summary";
    status.setServiceRequestEnable(0x10);
    EXPECT_EQ(status.statusByte(false, false), 0xA8);
    EXPECT_EQ(status.statusByte(false, true), 0xF8);
    status.clearEvents();
    EXPECT_EQ(status.statusByte(false, false), 0) << "*CLS clears every event register";
    EXPECT_EQ(status.questionable.condition(), 32) << "but no condition";
}

class StatusCommands : public testing::TestWithParam<SessionRow> {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_P(StatusCommands, RepliesAndErrors) {
    checkRow(GetParam());
}

// Needs no scriptCard() first, unlike a table that lists card reads: the calls named here are
// empty lists, so nothing is looked up in the script.
std::vector<SessionRow> statusRows() {
    // The status bytes add up: 100 is the queued error 4, the event summary 32 that *ESE 61 lets
    // through and the master summary 64; 72 is questionable 8 and 64; 192 is operation 128 and 64.
    // identityReply() loses its line feed where another reply follows on the same line, as a
    // semicolon joins the two.
    return {
        {"CommandErrorSetsCme", false, {"FOO", "*ESR?", "*ESR?"}, "32\n0\n", {-113}, {}},
        {"ExecutionErrorSetsExe", false, {"MEAS:FREQ? (@24)", "*ESR?"}, "16\n", {-222}, {}},
        {"HeaderSuffixIsACommandError", false, {"SOUR2:PULS:NCYC?", "*ESR?"}, "32\n", {-114}, {}},
        {"ProtectedCommandIsAnExecutionError",
         false,
         {"OUTP OFF", "*ESR?"},
         "16\n",
         {-203},
         std::vector<fake::Call>{}},
        {"OperationComplete", false, {"*OPC;*ESR?"}, "1\n", {}, {}},
        {"ErrorAvailable",
         false,
         {"FOO", "*STB?", "SYST:ERR?", "*STB?"},
         "4\n-113,\"Undefined header;FOO\"\n0\n",
         {},
         {}},
        {"InitStringOfATestExecutive",
         false,
         {"*RST;*CLS;*ESE 61;*SRE 32;*OPC?", "*ESE?;*SRE?", "FOO", "*STB?"},
         "1\n61;32\n100\n",
         {-113},
         {}},
        {"MessageAvailableWhileALineAnswers",
         false,
         {"*STB?", "*IDN?;*STB?"},
         "0\n" + identityReply().substr(0, identityReply().size() - 1) + ";16\n",
         {},
         {}},
        {"ServiceRequestEnableIgnoresBitSix", false, {"*SRE 255;*SRE?"}, "191\n", {}, {}},
        {"MasksTakeAnyDecimalRounded",
         false,
         {"*ESE 61.4;*ESE?", "*ESE #H3D;*ESE?", "*ESE MAX;*ESE?", "*SRE DEF;*SRE?"},
         "61\n61\n255\n0\n",
         {},
         {}},
        {"MaskOutOfRange",
         false,
         {"*ESE 256", "*SRE -1", "STAT:OPER:ENAB 32768", "*ESE ON", "*ESE"},
         "",
         {-222, -222, -222, -102, -109},
         {}},
        {"ClearStatusKeepsTheEnables",
         false,
         {"*ESE 32;STAT:QUES:ENAB 32", "FOO", "MEAS:FREQ? (@22)", "*CLS",
          "*STB?;*ESE?;:STAT:QUES:ENAB?;COND?;:STAT:QUES?"},
         "9.91E+37\n0;32;32;32;0\n",
         {},
         {}},
        {"NoSignalSetsTheFrequencyCondition",
         false,
         {"MEAS:FREQ? (@20:23)", "STAT:QUES:COND?;:STAT:QUES?;:STAT:QUES?", "SYST:ERR:COUN?"},
         "+1.00000E+05,+1.00000E+00,9.91E+37,9.91E+37\n32;32;0\n0\n",
         {},
         {}},
        {"AReadingWithASignalClearsIt",
         false,
         {"MEAS:PER? (@22)", "MEAS:FREQ? (@20)", "STAT:QUES:COND?;:STAT:QUES?"},
         "9.91E+37\n+1.00000E+05\n0;32\n",
         {},
         {}},
        {"NoDutyCycleSetsItsOwnCondition",
         false,
         {"MEAS:DCYC? (@22,23)", "STAT:QUES:COND?", "MEAS:DCYC? (@23)", "STAT:QUES:COND?"},
         "9.91E+37,+1.00000E+00\n512\n+1.00000E+00\n0\n",
         {},
         {}},
        {"HeldHighHasADutyCycleButNoFrequency",
         false,
         {"MEAS:DCYC? (@23)", "MEAS:FREQ? (@23)", "STAT:QUES:COND?"},
         "+1.00000E+00\n9.91E+37\n32\n",
         {},
         {}},
        {"PulseWidthsAreAlwaysReadings",
         false,
         {"MEAS:PWID? (@22);NWID? (@22)", "STAT:QUES:COND?"},
         "+0.00000E+00;+0.00000E+00\n0\n",
         {},
         {}},
        {"QuestionableSummary",
         false,
         {"STAT:QUES:ENAB 32;*SRE 8", "MEAS:FREQ? (@22)", "*STB?"},
         "9.91E+37\n72\n",
         {},
         {}},
        {"NegativeTransitionFilter",
         false,
         {"STAT:QUES:PTR 0;NTR 32", "MEAS:FREQ? (@22)", "STAT:QUES?", "MEAS:FREQ? (@20)",
          "STAT:QUES?"},
         "9.91E+37\n0\n+1.00000E+05\n32\n",
         {},
         {}},
        {"Preset",
         false,
         {"STAT:QUES:ENAB 5;PTR 0;NTR 7;:STAT:OPER:ENAB 9", "STAT:PRES",
          "STAT:QUES:ENAB?;PTR?;NTR?;:STAT:OPER:ENAB?;PTR?;NTR?"},
         "0;32767;0;0;32767;0\n",
         {},
         {}},
        {"WaitingForTriggerSummary",
         false,
         {"STAT:OPER:ENAB 32;*SRE 128", "TRIG:SOUR BUS;INIT", "*STB?;:STAT:OPER:COND?", "*TRG",
          "STAT:OPER:COND?;:STAT:OPER?;:STAT:OPER?"},
         "192;32\n0;32;0\n",
         {},
         {}},
        {"StatusSubsystemInLongForm",
         false,
         {"STATUS:QUESTIONABLE:EVENT?;CONDITION?;ENABLE?", "status:operation?"},
         "0;0;0\n0\n",
         {},
         {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Status, StatusCommands, testing::ValuesIn(statusRows()),
                         rowName<SessionRow>);

// For tests that need more than a row can say, such as a changed script or a loop. Writes are
// refused and the log is thrown away. card and session are built on the members declared before
// them, so the order has to stay.
class DeviceErrors : public testing::Test {
protected:
    void SetUp() override { scriptCard(); }
    brenlow::server::Instrument instrument{0, false, brenlow::kVersion, [](const std::string&) {}};
    brenlow::server::CardSession card{instrument};
    brenlow::server::ScpiSession session{commands(), card, "127.0.0.1:40000"};
};

// -350 is a device-dependent error of its own, besides the class of the
// error that was lost.
TEST_F(DeviceErrors, QueueOverflowSetsDde) {
    for (int i = 0; i < 20; ++i) {
        session.execute("FOO");
    }
    // 20 errors fill the queue exactly, so no -350 is made yet and the value is 32 alone. Reading
    // clears it, which leaves the next value to the 21st error.
    EXPECT_EQ(session.execute("*ESR?"), "32\n");
    session.execute("FOO");
    // 32 for the FOO that was lost and 8 for the -350 that took the last place make 40.
    EXPECT_EQ(session.execute("*ESR?"), "40\n");
    EXPECT_EQ(session.errors().errors().back().code, -350);
}

TEST_F(DeviceErrors, InputOverrunSetsDde) {
    session.reportInputOverrun(4096);
    EXPECT_EQ(session.execute("*ESR?"), "8\n");
}

TEST_F(DeviceErrors, SelfTestPassesOnAWorkingCard) {
    EXPECT_EQ(session.execute("*TST?"), "0\n");
    EXPECT_EQ(session.errors().count(), 0u);
    // The complete list: query the card, select memory, read offset 0x60. A further step in the
    // self-test would have to be entered here.
    EXPECT_EQ(fake::calls(), (std::vector<fake::Call>{{fake::Fn::QueryCardInfo, 0, 0, 256, 1},
                                                      mapping(false),
                                                      {fake::Fn::RelInPortL, 0, 0x60, 0, 0}}));
}

TEST_F(DeviceErrors, FailedSelfTestSaysWhatFailed) {
    fake::script().cards[0] = {false, 0, "", std::nullopt, 5};
    EXPECT_EQ(session.execute("*TST?"), "1\n");
    fake::script().mappingStatus[false] = 0xE001;
    // The reply is a sum of the failed steps: 1 for the card query and 2 for selecting memory. The
    // first fault is still scripted, so both show in the 3, and each *TST? queues an error with
    // its own text.
    EXPECT_EQ(session.execute("*TST?"), "3\n");
    EXPECT_EQ(session.execute("*ESR?"), "8\n");
    EXPECT_EQ(session.errors().popText(), "-330,\"Self-test failed;Error 5 Querying Card\"");
    EXPECT_EQ(session.errors().popText(),
              "-330,\"Self-test failed;Error 5 Querying Card; memory space not selected: "
              "status E001\"");
}

// Replies held behind a *OPC? that waits for a trigger never to come are
// dropped past their bound: a query error, and replies flow again.
TEST_F(DeviceErrors, HeldRepliesPastTheirBoundAreAQueryError) {
    // The armed trigger waits for *TRG, which this test never sends, so the *OPC? below stays
    // unanswered and holds back the replies after it.
    session.execute("TRIG:SOUR BUS;INIT");
    EXPECT_EQ(session.execute("*OPC?"), "");
    std::size_t lines = 0;
    while (session.errors().count() == 0) {
        ASSERT_EQ(session.execute("*IDN?"), "");
        ++lines;
        // Ends the test if no bound takes effect; otherwise the loop would never finish.
        ASSERT_LT(lines, 10000u);
    }
    // lines includes the query that went over, so the total must be past the limit. A smaller one
    // would mean that replies were dropped too early.
    EXPECT_GT(lines * identityReply().size(), brenlow::server::ScpiSession::kHeldReplyLimit);
    EXPECT_EQ(session.errors().errors().front().code, -430);
    // -430 counts as a query error, 4. An answer at once also shows that the waiting *OPC? no
    // longer holds anything back.
    EXPECT_EQ(session.execute("*ESR?"), "4\n");
    EXPECT_EQ(session.execute("*IDN?"), identityReply());
}

} // namespace
