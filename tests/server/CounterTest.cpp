// The counter model beside MEASure, without a socket: CONFigure, INITiate at
// the trigger, FETCh?, READ?, ABORt and the bus trigger, with the card reads
// each makes (a reading reads as MEASure does: the same five registers of
// each line, in the order asked) and *OPC, *OPC? and *WAI while a reading
// waits for its trigger.
#include "server/Counter.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fake::Call;
using namespace sessionFixture;

// Runs lines of messages through the counter against a scripted fake card, then compares the
// replies, the errors and, where a row gives them, the card reads. Each entry of counterRows
// becomes one test of this class, with the card scripted before checkRow runs the row. The
// expected reads and values of a full port come from everyLineRead and everyDutyCycle, so rows for
// INIT and MEASure share them. The last test needs no card: it compares the text of a channel list
// directly.
class CounterModel : public testing::TestWithParam<SessionRow> {
protected:
    // The rows are built before the first test runs, and the fake's script is shared by the tests
    // of the process, so the scriptCard() call in counterRows does not serve them. Each test
    // scripts the card for itself.
    void SetUp() override { scriptCard(); }
};

TEST_P(CounterModel, RepliesErrorsAndCardCalls) {
    checkRow(GetParam());
}

std::vector<Call> everyLineRead() {
    std::vector<std::vector<Call>> lines;
    for (int line = 0; line < 24; ++line) {
        lines.push_back(lineReads(line));
    }
    return concat(lines);
}

// The scripted card's duty cycles: line 20 at 50 %, 21 at 25 %, 23 held
// high, the rest without a signal.
std::string everyDutyCycle() {
    std::string reply;
    for (int line = 0; line < 24; ++line) {
        // The comma goes before each value but the first, so 24 values have 23 commas and none
        // trails.
        reply += line == 0 ? "" : ",";
        // A line without a signal still fills its place, with 9.91E+37, SCPI's number for "not a
        // number". A value's position in the reply therefore tells its line.
        reply += line == 20   ? "+5.00000E-01"
                 : line == 21 ? "+2.50000E-01"
                 : line == 23 ? "+1.00000E+00"
                              : "9.91E+37";
    }
    return reply + "\n";
}

// CONFigure, then what waits for the trigger: the reading of line 20.
const std::string kArmed = "CONF:FREQ (@20);:TRIG:SOUR BUS;:INIT";

std::vector<SessionRow> counterRows() {
    scriptCard();
    // Stands in the rows that check what *OPC? holds back. With a reading armed, neither its 1 nor
    // the identity asked for after it may come out before *TRG, so the expected text is "1", the
    // identity, then the fetched 1.00000E+05.
    const std::string identity = identityReply();
    return {
        {"InitiateReadsAsMeasureDoes",
         false,
         {"CONF:FREQ (@21,20)", "INIT", "FETC?"},
         "+1.00000E+00,+1.00000E+05\n",
         {},
         concat({lineReads(21), lineReads(20)})},
        {"FullPortInitiateReadsEveryLineInOrder",
         false,
         {"CONF:DCYC (@0:23)", "INIT"},
         "",
         {},
         everyLineRead()},
        {"FullPortMeasureReadsTheSame",
         false,
         {"MEAS:DCYC? (@0:23)"},
         everyDutyCycle(),
         {},
         everyLineRead()},
        {"FetchAgainReadsNothing",
         false,
         {"CONF:PER (@20)", "INIT", "FETC?", "FETC?"},
         "+1.00000E-05\n+1.00000E-05\n",
         {},
         lineReads(20)},
        {"ReadIsInitiateAndFetch",
         false,
         {"CONF:DCYC (@20:22)", "READ?"},
         "+5.00000E-01,+2.50000E-01,9.91E+37\n",
         {},
         concat({lineReads(20), lineReads(21), lineReads(22)})},
        {"ReadWithAListTakesItsPlace",
         false,
         {"CONF:PER 1 ms,(@21)", "READ? (@20)", "CONF?"},
         "+1.00000E-05\n\"PER +1.00000E-03,DEF,(@20)\"\n",
         {},
         lineReads(20)},
        {"ReadWithABadList",
         false,
         {"READ? (@24)", "READ? 20"},
         "",
         {-222, -102},
         std::vector<Call>{}},
        {"MeasureTakesPlaceholders",
         false,
         {"MEAS:FREQ? DEF,DEF,(@20)", "MEAS:FREQ? MIN,MAX,(@20)", "MEAS:PER? 10 us,(@20)",
          "MEAS:FREQ? 100 kHz,1 Hz,(@20)"},
         "+1.00000E+05\n+1.00000E+05\n+1.00000E-05\n+1.00000E+05\n",
         {},
         {}},
        {"MeasureConfigures",
         false,
         {"MEAS:PWID? 1 ms,(@21)", "CONF?", "FETC?"},
         "+1.00000E-03\n\"PWID +1.00000E-03,DEF,(@21)\"\n+1.00000E-03\n",
         {},
         lineReads(21)},
        {"ConfigurationAtTheStart",
         false,
         {"CONF?"},
         "\"FREQ DEF,DEF,(@0:23)\"\n",
         {},
         std::vector<Call>{}},
        {"ConfigurationAsGiven",
         false,
         {"CONF:FREQ 1E5,MIN,(@20,21)", "CONF?", "CONF:NWID (@3:1,7,8,9)", "CONF?"},
         "\"FREQ +1.00000E+05,MIN,(@20,21)\"\n\"NWID DEF,DEF,(@3:1,7:9)\"\n",
         {},
         std::vector<Call>{}},
        {"ScalarForms",
         false,
         {"MEAS:SCAL:FREQ? (@20)", "CONF:SCAL:PER (@20);:READ?"},
         "+1.00000E+05\n+1.00000E-05\n",
         {},
         {}},
        {"InitiateInItsLongForms",
         false,
         {"CONF:FREQ (@20)", "INITIATE:IMMEDIATE", "INIT1", "FETCH?"},
         "+1.00000E+05\n",
         {},
         concat({lineReads(20), lineReads(20)})},
        {"FetchBeforeAnyReading", false, {"FETC?"}, "", {-230}, std::vector<Call>{}},
        {"ConfigureDropsTheReading",
         false,
         {"CONF:FREQ (@20)", "INIT", "CONF:PER (@20)", "FETC?"},
         "",
         {-230},
         {}},
        {"BusTriggerTakesTheReading",
         false,
         {"CONF:FREQ (@20)", "TRIG:SOUR BUS;SOUR?", "INIT", "FETC?", "*TRG", "FETC?"},
         "BUS\n+1.00000E+05\n",
         {-230},
         lineReads(20)},
        {"ConfigureSetsTheTriggerBackToImmediate",
         false,
         {"TRIG:SOUR BUS", "CONF:FREQ (@20)", "TRIGGER1:SOURCE?"},
         "IMM\n",
         {},
         {}},
        {"TriggerWithoutAWaitingReading",
         false,
         {"*TRG", kArmed, "*TRG", "*TRG"},
         "",
         {-211, -211},
         lineReads(20)},
        {"InitiateWhileWaiting", false, {kArmed, "INIT"}, "", {-213}, std::vector<Call>{}},
        {"ReadWithTheBusTriggerDeadlocks",
         false,
         {"TRIG:SOUR BUS", "READ?"},
         "",
         {-214},
         std::vector<Call>{}},
        {"AbortDropsTheWait",
         false,
         {kArmed, "ABOR", "*TRG", "FETC?"},
         "",
         {-211, -230},
         std::vector<Call>{}},
        {"TriggerSourceNotOfTheSet", false, {"TRIG:SOUR EXT"}, "", {-224}, {}},
        {"ExpectedValueAboveZero",
         false,
         {"CONF:FREQ 0,(@20)", "MEAS:FREQ? -1,(@20)"},
         "",
         {-222, -222},
         std::vector<Call>{}},
        {"ExpectedValueInTheFunctionsUnit",
         false,
         {"CONF:FREQ 1 ms,(@20)", "CONF:PER 1 kHz,(@20)", "CONF:DCYC 1 s,(@20)"},
         "",
         {-131, -131, -138},
         {}},
        {"ChannelListComesLast",
         false,
         {"MEAS:FREQ? (@20),1", "CONF:FREQ (@20),DEF"},
         "",
         {-108, -108},
         std::vector<Call>{}},
        {"TooManyParameters", false, {"MEAS:FREQ? 1,2,3,(@20)"}, "", {-108}, {}},
        {"ChannelListMissing", false, {"CONF:FREQ 1E5"}, "", {-102}, {}},
        {"ResetRestoresTheCounter",
         false,
         {"CONF:PER (@20)", "TRIG:SOUR BUS", "INIT", "*RST", "CONF?;TRIG:SOUR?", "FETC?"},
         "\"FREQ DEF,DEF,(@0:23)\";IMM\n",
         {-230},
         std::vector<Call>{}},
        {"OpcWaitsForTheTrigger",
         false,
         {kArmed + ";*OPC", "*ESR?", "*TRG", "*ESR?"},
         "0\n1\n",
         {},
         {}},
        {"OpcQueryHoldsRepliesUntilTheTrigger",
         false,
         {kArmed, "*OPC?", "*IDN?", "*TRG;:FETC?"},
         "1\n" + identity + "+1.00000E+05\n",
         {},
         {}},
        {"ATriggerInTheSameLineReleasesIt",
         false,
         {kArmed, "*OPC?;*TRG;*IDN?"},
         "1;" + identity,
         {},
         {}},
        {"AbortReleasesHeldReplies", false, {kArmed, "*OPC?", "ABOR"}, "1\n", {}, {}},
        {"ResetReleasesHeldRepliesAndDropsOpc",
         false,
         {kArmed + ";*OPC", "*OPC?", "*RST", "*ESR?"},
         "1\n0\n",
         {},
         {}},
        {"ClearStatusDropsOpc", false, {kArmed + ";*OPC", "*CLS", "*TRG", "*ESR?"}, "0\n", {}, {}},
        {"WaitWhileAReadingWaitsDeadlocks", false, {kArmed, "*WAI"}, "", {-214}, {}},
        {"WaitWithNothingPending", false, {"*WAI;*OPC?"}, "1\n", {}, {}},
    };
}

// GoogleTest calls counterRows() when it registers the parameterized tests, after static
// initialization, so kArmed is already built. The row names become part of the test names and must
// be unique, in letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Counter, CounterModel, testing::ValuesIn(counterRows()),
                         rowName<SessionRow>);

TEST(CounterText, ChannelListsWithRanges) {
    using brenlow::server::MeasurementSetup;
    // Three or more lines in steps of one, up or down, become a range; two stay listed. In
    // {1,2,3,2,1} the range 1:3 uses up the 3, and the 2,1 left over is too short for another.
    // Equal lines, as in {5,5,5}, form no range, and neither order nor repeats are lost.
    const std::vector<std::pair<std::vector<int>, std::string>> rows = {
        {{20}, "(@20)"},         {{20, 21}, "(@20,21)"},          {{0, 1, 2, 3}, "(@0:3)"},
        {{3, 2, 1}, "(@3:1)"},   {{1, 2, 3, 2, 1}, "(@1:3,2,1)"}, {{5, 5, 5}, "(@5,5,5)"},
        {{0, 2, 4}, "(@0,2,4)"}, {{7, 8, 9, 20}, "(@7:9,20)"},
    };
    for (const auto& [lines, text] : rows) {
        SCOPED_TRACE(text);
        // A new setup for each row keeps the default function and parameters, which give the "FREQ
        // DEF,DEF," ahead of the list.
        MeasurementSetup setup;
        setup.lines = lines;
        // The double quotes belong to the text itself, as in the replies to CONF?.
        EXPECT_EQ(brenlow::server::setupText(setup), "\"FREQ DEF,DEF," + text + "\"");
    }
}

} // namespace
