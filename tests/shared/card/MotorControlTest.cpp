/*
 * Checks a motor control update by the card calls, log lines and outcome it leaves. A test changes
 * a few fields of the starting inputs, runs the update through a writer that collects the log
 * lines, and compares them and the calls recorded by the fake driver with what is expected. The
 * fake keeps its record and script outside the fixture, so it is reset before each fixture test
 * and again inside loops that run several updates. The tables vary pins, period, count and pulse
 * text, later tests script failing writes and selections, and the last one covers the pin list
 * alone.
 */
#include "card/MotorControl.h"

#include "card/LinePins.h"

#include "card/StartingSettings.h"
#include "core/IntegerConversion.h"
#include "fake/FakeKestly.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using brenlow::MotorControlInputs;
using brenlow::MotorControlOutcome;
using brenlow::MotorControlResult;
using brenlow::PinPair;
using fake::Call;
using fake::Fn;

// The window's starting settings on card 0: pulses 3, pin C4 & C5, period
// 1250, count 0, no box checked.
MotorControlInputs starting() {
    return brenlow::startingInputs(0);
}

// GoogleTest builds a new fixture object for each test, so lines starts empty every time, while
// the fake's state outlives the object and has to be reset by hand.
class OstrineMotorControl : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    // Every run uses the fixture's one writer, so a test that runs twice also shows whether
    // anything carries over from one update to the next.
    MotorControlOutcome run(const MotorControlInputs& in) {
        return brenlow::runMotorControlUpdate(in, writer);
    }

    // The writes the card received, in order.
    static std::vector<Call> cardWrites() {
        std::vector<Call> writes;
        // Space selections are left out, and so are 16-bit writes, so a test can index writes 0 to
        // 4 without counting the mapping calls between them.
        std::copy_if(
            fake::calls().begin(), fake::calls().end(), std::back_inserter(writes),
            [](const Call& c) { return c.fn == Fn::RelOutPortB || c.fn == Fn::RelOutPortL; });
        return writes;
    }

    // Takes the first write at the offset. A missing one is reported with ADD_FAILURE because the
    // fatal macros need a function that returns void; the 0 returned after it only lets the caller
    // go on.
    static uint32_t valueWrittenAt(uint32_t offset) {
        for (const Call& c : cardWrites()) {
            if (c.offset == offset) {
                return c.value;
            }
        }
        ADD_FAILURE() << "nothing written at " << offset;
        return 0;
    }

    std::vector<std::string> lines;
    // The lambda holds this and appends to lines; declared after lines, the writer is also
    // destroyed before it.
    brenlow::LoggedWriter writer{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(OstrineMotorControl, StartingSettingsMakeFiveWritesInOrder) {
    const auto outcome = run(starting());

    // The fields are function, card, offset, value and result. A selection precedes each write,
    // with value 1 for I/O space and 0 for memory, and is repeated even when the space stays the
    // same. The enable word at 0x60 goes last, after the features, period and count are written.
    const std::vector<Call> expected{
        {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelOutPortB, 0, 3, 0x80, 0},
        {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x1500, 0, 0},
        {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x64, 1250, 0},
        {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x68, 0, 0},
        {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x60, 0xB, 0}};
    EXPECT_EQ(fake::calls(), expected);
    // The card's own line comes first, so write i is logged in line i + 1. Values are padded to
    // the width of their write: 1250 at 32 bits is 000004E2, 0x80 at 8 bits is 80.
    const std::vector<std::string> expectedLines{
        "Card[0]",
        "I/O +3 < 80\tAll ports output",
        "Mem +1500 < 00000000\tTurn off all advanced features",
        "Mem +64 < 000004E2\tMCS Frequency 100 kHz",
        "Mem +68 < 00000000\tMCS Count 0",
        "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5"};
    EXPECT_EQ(lines, expectedLines);
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, "Generated 3 pulses, 1250/0, on pin C4 & C5");
    EXPECT_EQ(outcome.result, MotorControlResult::Written);
}

TEST_F(OstrineMotorControl, CardNumberReachesEveryCallAndTheFirstLine) {
    MotorControlInputs in = starting();
    in.card = 7;
    run(in);
    EXPECT_EQ(lines.front(), "Card[7]");
    // Five writes with a selection each make ten calls. The count matters because the loop below
    // would also pass on an empty list.
    EXPECT_EQ(fake::calls().size(), 10u);
    for (const Call& c : fake::calls()) {
        EXPECT_EQ(c.card, 7) << c;
    }
}

// The enable word: 0x0B for C4 & C5, 0x0C for C6 & C7, Select bit 4, CTRL
// bit 5, Direction bit 6; the advanced-features register of the pin pair.
struct PinCase {
    const char* name;
    PinPair pair;
    const char* pinText;
    bool select;
    bool ctrl;
    bool direction;
    // The whole word expected at 0x60, pin bits plus box bits: C6 & C7 with every box checked
    // gives 0x0C + 0x10 + 0x20 + 0x40 = 0x7C.
    uint32_t enable;
    // The same word written out as eight hex digits, so that the test does not format its own
    // expectation.
    const char* enableText;
    uint32_t advancedFeatures;
};

// GoogleTest prints a failing parameter through this operator; without it the row would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const PinCase& c) {
    return os << c.name;
}

// The base fixture derives from testing::Test alone, so WithParamInterface is what supplies
// GetParam here.
class EnableWordTest : public OstrineMotorControl, public testing::WithParamInterface<PinCase> {};

TEST_P(EnableWordTest, WritesEnableWordAndClearsThePairsFeatures) {
    const PinCase& c = GetParam();
    MotorControlInputs in = starting();
    in.pinPair = c.pair;
    in.select = c.select;
    in.ctrl = c.ctrl;
    in.direction = c.direction;
    const auto outcome = run(in);

    const std::vector<Call> writes = cardWrites();
    // Fatal, because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(writes.size(), 5u);
    // Write 0 goes to I/O space; write 1 is the first to memory and must hit the register of the
    // chosen pair, not the other pair's.
    EXPECT_EQ(writes[1].offset, c.advancedFeatures);
    EXPECT_EQ(writes[1].value, 0u);
    EXPECT_EQ(writes[4].offset, 0x60u);
    EXPECT_EQ(writes[4].value, c.enable);
    EXPECT_EQ(lines.back(), std::string("Mem +60 < ") + c.enableText +
                                "\tEnable MotorControl outputs on bits " + c.pinText);
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, std::string("Generated 3 pulses, 1250/0, on pin ") + c.pinText);
}

// Each box is also tried alone on C4 & C5, since the row with all boxes could not show two swapped
// bits: Select gives 0x1B, Ctrl 0x2B and Direction 0x4B.
INSTANTIATE_TEST_SUITE_P(Ostrine, EnableWordTest,
                         testing::Values(PinCase{"C4C5NoBox", PinPair::C4C5, "C4 & C5", false,
                                                 false, false, 0x0B, "0000000B", 0x1500},
                                         PinCase{"C6C7NoBox", PinPair::C6C7, "C6 & C7", false,
                                                 false, false, 0x0C, "0000000C", 0x1700},
                                         PinCase{"C6C7AllBoxes", PinPair::C6C7, "C6 & C7", true,
                                                 true, true, 0x7C, "0000007C", 0x1700},
                                         PinCase{"C4C5Select", PinPair::C4C5, "C4 & C5", true,
                                                 false, false, 0x1B, "0000001B", 0x1500},
                                         PinCase{"C4C5Ctrl", PinPair::C4C5, "C4 & C5", false, true,
                                                 false, 0x2B, "0000002B", 0x1500},
                                         PinCase{"C4C5Direction", PinPair::C4C5, "C4 & C5", false,
                                                 false, true, 0x4B, "0000004B", 0x1500}),
                         rowName<PinCase>);

// The expected frequency is 125000 / period in kHz, so 1250 gives 100; register64 is the period
// itself as eight hex digits.
struct PeriodCase {
    const char* name;
    int32_t period;
    const char* decimalSep;
    const char* register64;
    const char* frequency;
};

std::ostream& operator<<(std::ostream& os, const PeriodCase& c) {
    return os << c.name;
}

class MotorControlFrequencyLogTest : public OstrineMotorControl,
                                     public testing::WithParamInterface<PeriodCase> {};

TEST_P(MotorControlFrequencyLogTest, LogsTheRateOfThePeriod) {
    const PeriodCase& c = GetParam();
    MotorControlInputs in = starting();
    in.period = c.period;
    in.decimalSep = c.decimalSep;
    const auto outcome = run(in);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3],
              std::string("Mem +64 < ") + c.register64 + "\tMCS Frequency " + c.frequency + " kHz");
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary,
              "Generated 3 pulses, " + std::to_string(c.period) + "/0, on pin C4 & C5");
}

// Frequencies carry at most 15 significant digits, and the last two rows catch rounding in two
// steps. 125000 / 39 is 3205.128205128205128..., which rounds up to ...821, but cut to 16 digits
// first it becomes a tie that half-even takes to ...820. 125000 / 403 is 310.173697270471464...,
// which rounds down to ...471, but by way of 16 digits it would reach ...4715 and then ...472.
INSTANTIATE_TEST_SUITE_P(
    Ostrine, MotorControlFrequencyLogTest,
    testing::Values(PeriodCase{"Shortest", 1, ".", "00000001", "125000"},
                    PeriodCase{"Starting", 1250, ".", "000004E2", "100"},
                    PeriodCase{"RepeatingDecimals", 3, ".", "00000003", "41666.6666666667"},
                    PeriodCase{"Longest", 65535, ".", "0000FFFF", "1.90737773708705"},
                    PeriodCase{"CommaSeparator", 3, ",", "00000003", "41666,6666666667"},
                    PeriodCase{"RoundedOnceUp", 39, ".", "00000027", "3205.12820512821"},
                    PeriodCase{"RoundedOnceDown", 403, ".", "00000193", "310.173697270471"}),
    rowName<PeriodCase>);

struct CountCase {
    const char* name;
    int32_t count;
    // The count as a 32-bit two's complement pattern: -32767 is 0x100000000 - 0x7FFF = 0xFFFF8001,
    // with the sign carried through the upper half.
    uint32_t written;
    const char* line;
    const char* summary;
};

std::ostream& operator<<(std::ostream& os, const CountCase& c) {
    return os << c.name;
}

class CountTest : public OstrineMotorControl, public testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, WritesTheSignedPattern) {
    const CountCase& c = GetParam();
    MotorControlInputs in = starting();
    in.count = c.count;
    const auto outcome = run(in);
    // The register gets the bit pattern, while the log line and the summary below keep the signed
    // decimal number.
    EXPECT_EQ(valueWrittenAt(0x68), c.written);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], c.line);
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Ostrine, CountTest,
    testing::Values(CountCase{"MinusOne", -1, 0xFFFFFFFF, "Mem +68 < FFFFFFFF\tMCS Count -1",
                              "Generated 3 pulses, 1250/-1, on pin C4 & C5"},
                    CountCase{"LeftEnd", -32767, 0xFFFF8001, "Mem +68 < FFFF8001\tMCS Count -32767",
                              "Generated 3 pulses, 1250/-32767, on pin C4 & C5"},
                    CountCase{"RightEnd", 32767, 0x7FFF, "Mem +68 < 00007FFF\tMCS Count 32767",
                              "Generated 3 pulses, 1250/32767, on pin C4 & C5"}),
    rowName<CountCase>);

// Only the low 16 bits of the pulse count matter; 0 there stops the update.
struct PulseCase {
    const char* name;
    const char* text;
    // Empty when the update stops silently.
    const char* summary;
};

std::ostream& operator<<(std::ostream& os, const PulseCase& c) {
    return os << c.name;
}

class PulseTextTest : public OstrineMotorControl, public testing::WithParamInterface<PulseCase> {};

TEST_P(PulseTextTest, GatesTheUpdate) {
    const PulseCase& c = GetParam();
    MotorControlInputs in = starting();
    in.pulseText = c.text;
    const auto outcome = run(in);
    // A stopped update must leave no trace but its result, not even the card line that otherwise
    // opens the log.
    if (std::string(c.summary).empty()) {
        EXPECT_EQ(outcome.result, MotorControlResult::NoPulses);
        EXPECT_TRUE(outcome.summary.empty());
        EXPECT_TRUE(fake::calls().empty());
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, c.summary);
    EXPECT_EQ(cardWrites().size(), 5u);
}

// A leading $ marks hexadecimal. $10000 is 65536, whose low 16 bits are 0, so it stops like a
// plain 0; 65539 is 65536 + 3 and counts as 3; -1 has all low bits set and counts as 65535. The
// summary shows the reduced number, not the text typed.
INSTANTIATE_TEST_SUITE_P(
    Ostrine, PulseTextTest,
    testing::Values(
        PulseCase{"Zero", "0", ""}, PulseCase{"LowSixteenBitsZero", "65536", ""},
        PulseCase{"HexZero", "$10000", ""},
        PulseCase{"MinusOneIsAllOnes", "-1", "Generated 65535 pulses, 1250/0, on pin C4 & C5"},
        PulseCase{"Above16BitsKeepsLow", "65539", "Generated 3 pulses, 1250/0, on pin C4 & C5"},
        PulseCase{"Hexadecimal", "$10", "Generated 16 pulses, 1250/0, on pin C4 & C5"},
        PulseCase{"Largest16Bit", "65535", "Generated 65535 pulses, 1250/0, on pin C4 & C5"}),
    rowName<PulseCase>);

TEST_F(OstrineMotorControl, NoCardOrNoPinStopsSilently) {
    struct Row {
        const char* name;
        int32_t card;
        // An empty optional stands for no pin pair chosen.
        std::optional<PinPair> pair;
        const char* pulseText;
        MotorControlResult result;
    };
    // No card is checked before the pulse text, so even text that is no number
    // passes silently then.
    const Row rows[] = {{"NoCard", -1, PinPair::C4C5, "3", MotorControlResult::NoCard},
                        {"NoCardBadText", -1, PinPair::C4C5, "abc", MotorControlResult::NoCard},
                        {"NoPin", 0, std::nullopt, "3", MotorControlResult::NoPinPair}};
    // The rows share one fixture object, so both the fake and the collected lines are cleared by
    // hand before each run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        lines.clear();
        MotorControlInputs in = starting();
        in.card = row.card;
        in.pinPair = row.pair;
        in.pulseText = row.pulseText;
        const MotorControlOutcome outcome = run(in);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_FALSE(outcome.ran());
        EXPECT_TRUE(outcome.summary.empty());
        EXPECT_TRUE(fake::calls().empty());
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(OstrineMotorControl, PulseTextThatIsNoIntegerWritesAndLogsNothing) {
    // These show the limits of the accepted form: a trailing blank is refused, and so is the 0x
    // prefix, though $10 is a valid 16. 99999999999 is a whole number but does not fit in 32 bits.
    const char* texts[] = {"abc", "", "1.5", "99999999999", "3 ", "0x10"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        fake::Reset();
        MotorControlInputs in = starting();
        in.pulseText = text;
        // Written as try and catch because EXPECT_THROW would check the type but not the message.
        // If run returns normally, the next line records the failure.
        try {
            run(in);
            ADD_FAILURE() << "no conversion error";
        } catch (const brenlow::ConversionError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
        EXPECT_TRUE(fake::calls().empty());
        EXPECT_TRUE(lines.empty());
    }
}

// Each of the five writes failing in turn: the others are all still made,
// only the failing one's line carries the error, and the outcome is red.
TEST_F(OstrineMotorControl, OneFailingWriteOfFive) {
    // In the order of the writes. The fake's write statuses are keyed by offset alone, which picks
    // out one write because the five offsets differ.
    const uint32_t offsets[] = {3, 0x1500, 0x64, 0x68, 0x60};
    for (size_t failing = 0; failing < std::size(offsets); ++failing) {
        SCOPED_TRACE(failing);
        fake::Reset();
        lines.clear();
        fake::script().writeStatusAt[offsets[failing]] = 0x1F;
        const auto outcome = run(starting());

        const std::vector<Call> writes = cardWrites();
        ASSERT_EQ(writes.size(), 5u);
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].offset, offsets[i]);
            // rfind with position 0 tests for a prefix. Comparing it with i == failing checks both
            // directions: the failing write's line has the error, and no other line does.
            EXPECT_EQ(lines[i + 1].rfind("Error 1F on ", 0) == 0, i == failing) << lines[i + 1];
        }
        // A failed update still counts as run: ran() is true here and false for a missing card or
        // pin pair, while result tells Failed from Written.
        ASSERT_TRUE(outcome.ran());
        EXPECT_EQ(outcome.summary, "Failed to generate 3 pulses, 1250/0, on pin C4 & C5");
        EXPECT_EQ(outcome.result, MotorControlResult::Failed);
    }
}

TEST_F(OstrineMotorControl, FailedMemoryMappingSkipsThoseWritesOnly) {
    // The key is the space as a bool, false for memory, so the selection of I/O space before the
    // first write still succeeds.
    fake::script().mappingStatus[false] = 0x12;
    const auto outcome = run(starting());

    // Four selections fail and no memory write follows any of them, yet the update goes on to the
    // end and tries the selection anew for each register.
    const std::vector<Call> expected{
        {Fn::RelChangeMapping, 0, 0, 1, 0},    {Fn::RelOutPortB, 0, 3, 0x80, 0},
        {Fn::RelChangeMapping, 0, 0, 0, 0x12}, {Fn::RelChangeMapping, 0, 0, 0, 0x12},
        {Fn::RelChangeMapping, 0, 0, 0, 0x12}, {Fn::RelChangeMapping, 0, 0, 0, 0x12}};
    EXPECT_EQ(fake::calls(), expected);
    // A write that was never made is still logged with its offset, value and text, prefixed by the
    // status of the selection.
    const std::vector<std::string> expectedLines{
        "Card[0]",
        "I/O +3 < 80\tAll ports output",
        "Error 12 on Mem +1500 < 00000000\tTurn off all advanced features",
        "Error 12 on Mem +64 < 000004E2\tMCS Frequency 100 kHz",
        "Error 12 on Mem +68 < 00000000\tMCS Count 0",
        "Error 12 on Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5"};
    EXPECT_EQ(lines, expectedLines);
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, "Failed to generate 3 pulses, 1250/0, on pin C4 & C5");
    EXPECT_EQ(outcome.result, MotorControlResult::Failed);
}

// One selection fails once; the next write selects its space anew and is made.
TEST_F(OstrineMotorControl, OneFailedMappingDoesNotStopTheNextWrite) {
    int memoryMappings = 0;
    // The script hook sees every call and its return value becomes the call's result, so it must
    // return 0 for those that should succeed.
    fake::script().answer = [&](const Call& call) -> uint32_t {
        if (call.fn == Fn::RelChangeMapping && call.value == 0) {
            // The second memory selection belongs to the period at 0x64, the first being for the
            // advanced features at 0x1500.
            return ++memoryMappings == 2 ? 0xAA55 : 0;
        }
        return 0;
    };
    const auto outcome = run(starting());

    std::vector<uint32_t> written;
    for (const Call& c : cardWrites()) {
        written.push_back(c.offset);
    }
    EXPECT_EQ(written, (std::vector<uint32_t>{3, 0x1500, 0x68, 0x60}));
    ASSERT_EQ(lines.size(), 6u);
    // Status 0xAA55 is logged as FAIL: without a number, unlike other errors such as 0x1F, which
    // appear as Error 1F on.
    EXPECT_EQ(lines[3], "FAIL: Mem +64 < 000004E2\tMCS Frequency 100 kHz");
    EXPECT_EQ(lines[4], "Mem +68 < 00000000\tMCS Count 0");
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.result, MotorControlResult::Failed);
}

TEST_F(OstrineMotorControl, EachUpdateStartsWithoutFailure) {
    // The first update fails only at its last write. Both go through the same writer, so a failure
    // remembered there would turn the second result to Failed.
    fake::script().writeStatusAt[0x60] = 0xAA55;
    ASSERT_EQ(run(starting()).result, MotorControlResult::Failed);
    fake::script().writeStatusAt.clear();
    const auto outcome = run(starting());
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.summary, "Generated 3 pulses, 1250/0, on pin C4 & C5");
    EXPECT_EQ(outcome.result, MotorControlResult::Written);
}

// The pin list's entries in order, and no pin pair outside it.
TEST(OstrinePinPairs, NamesAndPositions) {
    EXPECT_EQ(brenlow::pinPairName(PinPair::C4C5), "C4 & C5");
    EXPECT_EQ(brenlow::pinPairName(PinPair::C6C7), "C6 & C7");
    EXPECT_EQ(brenlow::pinPairAt(0), PinPair::C4C5);
    EXPECT_EQ(brenlow::pinPairAt(1), PinPair::C6C7);
    // Positions just outside the list, -1 and 2, give an empty optional instead of a pair.
    EXPECT_EQ(brenlow::pinPairAt(-1), std::nullopt);
    EXPECT_EQ(brenlow::pinPairAt(2), std::nullopt);
}

} // namespace
