// One instrument state for every connection: the pulse settings are the
// instrument's, their queries read back what the card runs, OUTPut switches
// the output, and *RST puts the settings back with or without writes.
// Without a socket, on the scripted card.
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "card/LoggedWriter.h"
#include "card/MotorControl.h"
#include "card/StartingSettings.h"
#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using brenlow::server::CardSession;
using brenlow::server::Instrument;
using brenlow::server::ScpiSession;
using fake::Call;
using fake::Fn;
using namespace sessionFixture;

// Two connections to one instrument, writes allowed or not.
class InstrumentState : public testing::Test {
protected:
    // Runs before open(), so a test's own registers, set later by runOnTheCard() or by hand,
    // replace the scripted ones.
    void SetUp() override { scriptCard(); }

    // Both card sessions take the same Instrument, which is what makes the pulse settings shared,
    // while each connection has its own CardSession and ScpiSession. The two ports tell the peers
    // apart in the one log. Call it once and before any use of first or second, which are null
    // until then.
    void open(bool allowWrites) {
        instrument =
            std::make_unique<Instrument>(0, allowWrites, brenlow::kVersion,
                                         [this](const std::string& line) { log.push_back(line); });
        firstCard = std::make_unique<CardSession>(*instrument);
        secondCard = std::make_unique<CardSession>(*instrument);
        first = std::make_unique<ScpiSession>(commands(), *firstCard, "127.0.0.1:40000");
        second = std::make_unique<ScpiSession>(commands(), *secondCard, "127.0.0.1:40001");
    }

    // The card runs C6 & C7 with the Direction bit, 2500 ticks and a count
    // of -5.
    static void runOnTheCard() {
        // This register is the enable word: it names the pin pair and also decides whether the
        // output counts as on.
        fake::script().reads[0x60] = 0x4C;
        fake::script().reads[0x64] = 2500;
        // The count is signed but the register is read as 32 unsigned bits: 0xFFFFFFFB is 2^32 -
        // 5, so it stands for -5.
        fake::script().reads[0x68] = 0xFFFFFFFB;
    }

    // The calls and log lines of the output tool's update with settings.
    std::pair<std::vector<Call>, std::vector<std::string>>
    directUpdate(brenlow::MotorControlInputs settings) {
        // The update runs on the same fake card as the sessions, so its calls land in the shared
        // list. The list is copied first and put back at the end, which leaves the caller's
        // recorded calls as they were.
        const auto before = fake::calls();
        std::vector<std::string> lines;
        brenlow::LoggedWriter writer([&](const std::string& line) { lines.push_back(line); });
        settings.card = 0;
        // The update runs before its summary is appended, so the writer's own lines come first and
        // the summary is the last entry. Tests rely on that when they compare lines.back().
        lines.push_back(brenlow::runMotorControlUpdate(settings, writer).summary);
        // Only the calls past the earlier length belong to the update: with 3 calls before and 8
        // after, this takes the last 5.
        std::vector<Call> calls(fake::calls().begin() + static_cast<long>(before.size()),
                                fake::calls().end());
        fake::calls() = before;
        return {calls, lines};
    }

    // Declared first and so destroyed last: the instrument's callback appends to it, and the
    // sessions below refer to the objects above them.
    std::vector<std::string> log;
    std::unique_ptr<Instrument> instrument;
    std::unique_ptr<CardSession> firstCard;
    std::unique_ptr<CardSession> secondCard;
    std::unique_ptr<ScpiSession> first;
    std::unique_ptr<ScpiSession> second;
};

// Settings are accepted with writes not allowed, since they only change the instrument's state.
// Each connection sets something the other one then reads.
TEST_F(InstrumentState, ConnectionsShareTheSettings) {
    open(false);
    first->execute("PULS:NCYC 5;PAIR C6C7;DIR ON;PER:TICK 2500");
    // PER:TICK comes last in such chains because a SCPI header without a leading colon continues
    // at the level of the one before: after PULS:PER:TICK, a bare PAIR? would be looked up under
    // PULS:PER.
    EXPECT_EQ(second->execute("PULS:NCYC?;PAIR?;DIR?;PER:TICK?"), "5;C6C7;1;2500\n");
    second->execute("PULS:COUN -7");
    EXPECT_EQ(first->execute("PULS:COUN?;PER:TICK?"), "-7;2500\n");
}

TEST_F(InstrumentState, QueriesReadBackWhatTheCardRuns) {
    open(false);
    runOnTheCard();
    // Drops what opening recorded, so that the comparison below sees the queries' own calls alone.
    fake::calls().clear();
    // The period is answered in seconds and in ticks: 2500 ticks of 8 ns are 20 us, hence
    // +2.00000E-05. Eight queries make eight read-backs, so none is answered from an earlier one's
    // values.
    EXPECT_EQ(first->execute("PULS:PAIR?;PER?;COUN?;DIR?;CTRL?;SEL?;PER:TICK?;:OUTP?"),
              "C6C7;+2.00000E-05;-5;1;0;0;2500;1\n");
    EXPECT_EQ(fake::calls(), readBacks(8));
    EXPECT_EQ(first->execute("PULS:NCYC?"), "3\n") << "the pulse count is never on the card";
}

// A setting overrides the card one by one, not as a block: the period is the new 1300, while the
// count and the pair are still the card's. The second connection sees the same mix.
TEST_F(InstrumentState, ASettingStandsOverTheCardsUntilTheUpdate) {
    open(false);
    runOnTheCard();
    first->execute("PULS:PER:TICK 1300");
    EXPECT_EQ(second->execute("PULS:COUN?;PAIR?;PER:TICK?"), "-5;C6C7;1300\n");
}

// Each register is judged by itself. A period of 0 and a count of 40000 give way to the starting
// 1250 and 0, but the pair, which is valid, is still taken from the card.
TEST_F(InstrumentState, ValuesOutOfTheirRangesAreNotTheCards) {
    open(false);
    runOnTheCard();
    fake::script().reads[0x64] = 0;
    fake::script().reads[0x68] = 40000;
    EXPECT_EQ(first->execute("PULS:COUN?;PAIR?;PER:TICK?"), "0;C6C7;1250\n");
}

// With no pair in the enable word nothing else is taken from the card either: the period register
// still holds a valid 2500, yet the starting 1250 is answered.
TEST_F(InstrumentState, AnEnableWordOfNoPairIsTheOutputOff) {
    open(false);
    runOnTheCard();
    fake::script().reads[0x60] = 0x4A;
    EXPECT_EQ(first->execute("PULS:PAIR?;DIR?;PER:TICK?;:OUTP?"), "C4C5;0;1250;0\n");
}

// A bare update writes what the queries answered: what the card runs, and
// the pulse count the instrument holds.
TEST_F(InstrumentState, BareUpdateWritesWhatTheCardRuns) {
    open(true);
    runOnTheCard();
    // The expected settings are the starting ones with the four values the card runs laid over
    // them. The pulse count is left at its start, 3, as it cannot be read back.
    brenlow::MotorControlInputs running = brenlow::startingInputs(0);
    running.pinPair = brenlow::PinPair::C6C7;
    running.direction = true;
    running.period = 2500;
    running.count = -5;
    const auto [calls, lines] = directUpdate(running);
    fake::calls().clear();
    EXPECT_EQ(second->execute("PULS:UPD"), "");
    // One read-back collects what the card runs, then follow exactly the calls the output tool
    // makes for the same settings.
    EXPECT_EQ(fake::calls(), concat({readBacks(1), calls}));
    // The lines always hold at least the summary, so equal sizes also guarantee that log.back()
    // below has an element.
    ASSERT_EQ(log.size(), lines.size());
    EXPECT_EQ(log.back(), "127.0.0.1:40001: Generated 3 pulses, 2500/-5, on pin C6 & C7");
}

// The update ends the setting's hold over the card. The 3000 was written, so a later 4000 in the
// register is answered instead, where a setting still waiting for its update would have won.
TEST_F(InstrumentState, AfterTheUpdateTheCardsRegistersAnswer) {
    open(true);
    first->execute("PULS:PER:TICK 3000;:PULS:UPD");
    fake::script().reads[0x60] = 0x0B;
    fake::script().reads[0x64] = 4000;
    EXPECT_EQ(second->execute("PULS:PER:TICK?"), "4000\n")
        << "another program changed the card since";
}

TEST_F(InstrumentState, OutputOffIsOneLoggedWrite) {
    open(true);
    runOnTheCard();
    fake::calls().clear();
    EXPECT_EQ(first->execute("OUTP OFF"), "");
    // The read-back comes before the write, while the enable word still names the pair; once 0 is
    // written, the word can no longer tell what ran.
    EXPECT_EQ(fake::calls(),
              concat({readBacks(1), {mapping(false), {Fn::RelOutPortL, 0, 0x60, 0, 0}}}));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "127.0.0.1:40000: Mem +60 < 00000000\tDisable MotorControl outputs"}));
    EXPECT_EQ(first->errors().count(), 0u);
}

// An enable word of 0 alone would bring back the starting settings, so the expected C6C7, -5 and
// 2500 can only come from what was kept when the output was switched off. The 9 is the
// instrument's own.
TEST_F(InstrumentState, OutputOffKeepsTheSettingsTheCardRan) {
    open(true);
    runOnTheCard();
    first->execute("PULS:NCYC 9;:OUTP:STAT OFF");
    fake::script().reads[0x60] = 0;
    EXPECT_EQ(second->execute("PULS:PAIR?;COUN?;NCYC?;PER:TICK?;:OUTP?"), "C6C7;-5;9;2500;0\n");
}

// Switching on goes through the same calls as PULS:UPD: one read-back, then the output tool's
// update. The log's last line is the tool's summary behind the peer.
TEST_F(InstrumentState, OutputOnIsTheUpdate) {
    open(true);
    const auto [calls, lines] = directUpdate(brenlow::startingInputs(0));
    fake::calls().clear();
    EXPECT_EQ(first->execute("OUTPUT1 ON"), "");
    EXPECT_EQ(fake::calls(), concat({readBacks(1), calls}));
    EXPECT_EQ(log.back(), "127.0.0.1:40000: " + lines.back());
}

// The refusal comes before any card access: even the read-back that starts an allowed OUTP is not
// made. Each command queues its own error, so two ERR? are needed to fetch them.
TEST_F(InstrumentState, OutputRefusedWithoutWrites) {
    open(false);
    fake::calls().clear();
    first->execute("OUTP OFF");
    first->execute("OUTP ON");
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_EQ(first->execute("SYST:ERR?;ERR?"),
              "-203,\"Command protected;writes are not allowed\";"
              "-203,\"Command protected;writes are not allowed\"\n");
}

// Only the write at 0x60 answers a failing status. The attempt is still logged, marked FAIL,
// besides the error queued for the connection that asked.
TEST_F(InstrumentState, FailedOutputOffIsAHardwareError) {
    open(true);
    fake::script().writeStatusAt[0x60] = 0xAA55;
    first->execute("OUTP OFF");
    EXPECT_EQ(first->execute("SYST:ERR?"),
              "-240,\"Hardware error;switching the pulse output off answered a failing "
              "status\"\n");
    EXPECT_EQ(log.back(),
              "127.0.0.1:40000: FAIL: Mem +60 < 00000000\tDisable MotorControl outputs");
}

TEST_F(InstrumentState, ResetWithWritesSwitchesTheOutputOff) {
    open(true);
    runOnTheCard();
    first->execute("PULS:NCYC 9");
    fake::calls().clear();
    EXPECT_EQ(second->execute("*RST"), "");
    // Unlike OUTP OFF there is no read-back first, as *RST discards what the card ran.
    EXPECT_EQ(fake::calls(), (std::vector<Call>{mapping(false), {Fn::RelOutPortL, 0, 0x60, 0, 0}}));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "127.0.0.1:40001: Mem +60 < 00000000\tDisable MotorControl outputs",
                       "127.0.0.1:40001: *RST: pulse settings back to their start"}));
    // The script still reads C6C7 and 2500, so these answers show that the reset settings override
    // the card just as newly set ones do.
    EXPECT_EQ(first->execute("PULS:PAIR?;COUN?;NCYC?;DIR?;PER:TICK?"), "C4C5;0;3;0;1250\n")
        << "the starting settings stand over what the card still reads";
}

// Without writes *RST is not refused as OUTP OFF is: it queues no error, leaves the card alone and
// resets the settings only.
TEST_F(InstrumentState, ResetWithoutWritesMakesNoCardCall) {
    open(false);
    runOnTheCard();
    first->execute("PULS:NCYC 9");
    fake::calls().clear();
    EXPECT_EQ(second->execute("*RST"), "");
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_EQ(second->errors().count(), 0u);
    EXPECT_EQ(first->execute("PULS:PAIR?;COUN?;NCYC?;PER:TICK?"), "C4C5;0;3;1250\n");
}

// The reset reports a failed write with the same error text as OUTP OFF.
TEST_F(InstrumentState, FailedResetWriteIsAHardwareError) {
    open(true);
    fake::script().writeStatus = 0xE002;
    first->execute("*RST");
    EXPECT_EQ(first->execute("SYST:ERR?"),
              "-240,\"Hardware error;switching the pulse output off answered a failing "
              "status\"\n");
    EXPECT_EQ(first->execute("PULS:NCYC?"), "3\n");
}

// The status registers and the counter stay the connection's own.
TEST_F(InstrumentState, EachConnectionKeepsItsOwnStatusAndCounter) {
    open(false);
    // The unknown FOO raises an error on the first connection only, so the second's event register
    // must still read 0.
    first->execute("*ESE 61;FOO");
    first->execute("CONF:PER (@20);:TRIG:SOUR BUS;:INIT");
    // The 16 is the message available bit of the status byte: the replies to *ESE? and *ESR? are
    // already waiting when *STB? is answered.
    EXPECT_EQ(second->execute("*ESE?;*ESR?;*STB?;:CONF?;:TRIG:SOUR?"),
              "0;0;16;\"FREQ DEF,DEF,(@0:23)\";IMM\n");
    EXPECT_EQ(second->execute("*TRG;:SYST:ERR?"), "-211,\"Trigger ignored;no reading waits for "
                                                  "a bus trigger\"\n");
    EXPECT_EQ(first->execute("*TRG;:FETC?"), "+1.00000E-05\n");
}

} // namespace
