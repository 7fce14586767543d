// Whole command lines against the scripted fake driver: what brenlow prints
// on stdout, the gist of stderr, its exit status, and exactly which card
// calls it makes. Bad input makes none.
#include "cli/logic/Run.h"

#include "card/CardList.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fake::Call;
using fake::Fn;

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    // Scripts the fake card beyond the default of two plain cards.
    std::function<void()> script;
    std::string out;
    // Expected within stderr; empty: stderr stays empty.
    std::string errGist;
    int status = 0;
    std::vector<Call> calls;
};

std::ostream& operator<<(std::ostream& os, const CommandCase& c) {
    return os << c.name;
}

constexpr uint32_t kLine20 = 0x1500;

// The five reads of one line, in the measurement tool's order.
std::vector<Call> lineReads(int line, std::vector<uint32_t> answers = {0, 0, 0, 0, 0}) {
    const auto base = static_cast<uint32_t>((line + 1) * 0x100);
    return {{Fn::RelInPort, 0, base + 0x30, 0, answers[0]},
            {Fn::RelInPort, 0, base + 0x34, 0, answers[1]},
            {Fn::RelInPortL, 0, base + 0x1C, 0, answers[2]},
            {Fn::RelInPort, 0, base + 0x20, 0, answers[3]},
            {Fn::RelInPort, 0, base + 0x24, 0, answers[4]}};
}

std::vector<Call> concat(std::initializer_list<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const Call kCount{Fn::GetNumCards, 0, 0, 0, 2};

// Line 20 at 100 kHz, 50%: A = B = 1, P = 1250, pulses 625 (5 ms).
void scriptLine20At100kHz() {
    fake::script().reads = {{kLine20 + 0x30, 1},
                            {kLine20 + 0x34, 1},
                            {kLine20 + 0x1C, 1250},
                            {kLine20 + 0x20, 625},
                            {kLine20 + 0x24, 625}};
}
const std::vector<uint32_t> k100kHz{1, 1, 1250, 625, 625};

// The same line at period 1300 (96.154 KHz).
void scriptLine20At96kHz() {
    scriptLine20At100kHz();
    fake::script().reads[kLine20 + 0x1C] = 1300;
}
const std::vector<uint32_t> k96kHz{1, 1, 1300, 625, 625};

const std::string kCsvHeader = "time,card,line,pin,duty,frequency,low,high,duty_percent,"
                               "frequency_hz,low_s,high_s\r\n";
const std::string kRow100kHz = ",0,20,C4,50.00%,100 KHz,5ms,5ms,50,100000,0.005,0.005\r\n";
const std::string kRowNoSignal = ",0,20,C4,- -,- -,0µs,0µs,,,0,0\r\n";

std::vector<Call> pulseWrites(uint32_t advanced, uint32_t period, uint32_t count, uint32_t enable,
                              uint32_t failingStatus = 0) {
    return {{Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelOutPortB, 0, 3, 0x80, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, advanced, 0, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x64, period, failingStatus},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x68, count, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x60, enable, 0}};
}

class BrenlowCommandLine : public testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().numCards = 2;
    }

    int runArgs(const std::vector<std::string>& args, bool terminal = false) {
        std::vector<const char*> argv{"brenlow"};
        for (const std::string& arg : args) {
            argv.push_back(arg.c_str());
        }
        return brenlow::cli::run(static_cast<int>(argv.size()), argv.data(), out, err, clock,
                                 terminal);
    }

    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
};

TEST_P(BrenlowCommandLine, PrintsExitsAndCallsTheCard) {
    const CommandCase& c = GetParam();
    if (c.script) {
        c.script();
    }
    const int status = runArgs(c.args);
    EXPECT_EQ(out.str(), c.out);
    if (c.errGist.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_NE(err.str().find(c.errGist), std::string::npos) << err.str();
    }
    EXPECT_EQ(status, c.status) << err.str();
    EXPECT_EQ(fake::calls(), c.calls);
}

// --- cards --------------------------------------------------------------------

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

// --- measure ------------------------------------------------------------------

std::vector<Call> sweepOfAllLines() {
    std::vector<Call> calls{kCount};
    for (int line = 0; line < 24; ++line) {
        const auto reads = lineReads(line);
        calls.insert(calls.end(), reads.begin(), reads.end());
    }
    return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Measure, BrenlowCommandLine,
    testing::Values(
        CommandCase{"OneSweepOfOneLineAsCsv",
                    {"measure", "--lines", "C4"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz,
                    "",
                    0,
                    concat({{kCount}, lineReads(20, k100kHz)})},
        CommandCase{"SweepsAtTheIntervalEachSampleStamped",
                    {"measure", "--lines", "20", "--count", "3", "--interval", "0.25"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz +
                        "2024-05-01T12:00:00.250Z" + kRow100kHz + "2024-05-01T12:00:00.500Z" +
                        kRow100kHz,
                    "",
                    0,
                    concat({{kCount},
                            lineReads(20, k100kHz),
                            lineReads(20, k100kHz),
                            lineReads(20, k100kHz)})},
        CommandCase{"DurationEndsBeforeTheSweepAtItsEnd",
                    {"measure", "--lines", "20", "--duration", "0.5", "--interval", "0.25"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz +
                        "2024-05-01T12:00:00.250Z" + kRow100kHz,
                    "",
                    0,
                    concat({{kCount}, lineReads(20, k100kHz), lineReads(20, k100kHz)})},
        CommandCase{"IntervalAndDurationWithExponents",
                    {"measure", "--lines", "20", "--duration", "5e-1", "--interval", "2.5E-1"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz +
                        "2024-05-01T12:00:00.250Z" + kRow100kHz,
                    "",
                    0,
                    concat({{kCount}, lineReads(20, k100kHz), lineReads(20, k100kHz)})},
        CommandCase{"NoSignalIsNullInNumbers",
                    {"measure", "--lines", "20", "--format", "csv"},
                    nullptr,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRowNoSignal,
                    "",
                    0,
                    concat({{kCount}, lineReads(20)})},
        CommandCase{"LimitKeptExitsZero",
                    {"measure", "--lines", "C4", "--expect", "C4:freq=100kHz±0.1%", "--expect",
                     "20:duty=50%+-0.5", "--expect", "20:low=5ms±1us"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz,
                    "",
                    0,
                    concat({{kCount}, lineReads(20, k100kHz)})},
        CommandCase{"LimitBrokenIsReportedMeasuringGoesOnExitsOne",
                    {"measure", "--lines", "C4", "--count", "2", "--interval", "0", "--expect",
                     "C4:freq=100kHz±0.1%"},
                    scriptLine20At96kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z,0,20,C4,50.00%,96.154 KHz,5ms,5ms,50,"
                                 "96153.84615384616,0.005,0.005\r\n"
                                 "2024-05-01T12:00:00.000Z,0,20,C4,50.00%,96.154 KHz,5ms,5ms,50,"
                                 "96153.84615384616,0.005,0.005\r\n",
                    "brenlow: 2024-05-01T12:00:00.000Z line 20 (C4): freq 96153.84615 Hz "
                    "(96.154 KHz), expected C4:freq=100kHz±0.1% (99900 to 100100 Hz)\n"
                    "brenlow: limits not kept on line 20 (C4)\n",
                    1,
                    concat({{kCount}, lineReads(20, k96kHz), lineReads(20, k96kHz)})},
        CommandCase{"NoReadingBreaksEveryLimit",
                    {"measure", "--lines", "20", "--expect", "20:duty=50%±100"},
                    nullptr,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRowNoSignal,
                    "duty no reading (- -), expected 20:duty=50%±100",
                    1,
                    concat({{kCount}, lineReads(20)})},
        CommandCase{"DefaultIsOneSweepOfAll24Lines",
                    {"measure", "--format", "jsonl", "--count", "1"},
                    nullptr,
                    [] {
                        std::string out;
                        for (int line = 0; line < 24; ++line) {
                            const std::string pin{static_cast<char>('A' + line / 8),
                                                  static_cast<char>('0' + line % 8)};
                            out += R"({"type":"sample","time":"2024-05-01T12:00:00.000Z","t":0.0,)"
                                   R"("card":0,"line":)" +
                                   std::to_string(line) + R"(,"pin":")" + pin +
                                   R"(","duty":"- -","frequency":"- -","low":"0µs","high":"0µs",)"
                                   R"("duty_percent":null,"frequency_hz":null,"low_s":0.0,)"
                                   R"("high_s":0.0})"
                                   "\n";
                        }
                        return out;
                    }(),
                    "",
                    0,
                    sweepOfAllLines()},
        CommandCase{"StatisticsAfterABlankLine",
                    {"measure", "--lines", "20", "--count", "2", "--stats"},
                    scriptLine20At100kHz,
                    kCsvHeader + "2024-05-01T12:00:00.000Z" + kRow100kHz +
                        "2024-05-01T12:00:01.000Z" + kRow100kHz +
                        "\r\ncard,line,pin,samples,frequency_missing,frequency_min_hz,"
                        "frequency_max_hz,frequency_mean_hz,frequency_stddev_hz,"
                        "frequency_max_deviation_hz,duty_missing,duty_min_percent,"
                        "duty_max_percent,duty_mean_percent,duty_stddev_percent,"
                        "duty_max_deviation_percent\r\n"
                        "0,20,C4,2,0,100000,100000,100000,0,0,0,50,50,50,0,0\r\n",
                    "",
                    0,
                    concat({{kCount}, lineReads(20, k100kHz), lineReads(20, k100kHz)})},
        CommandCase{"NoSuchCardExitsThreeAfterCountingOnly",
                    {"--card", "2", "measure"},
                    nullptr,
                    "",
                    "no card 2 (the driver knows 2 cards)",
                    3,
                    {kCount}},
        CommandCase{"CardOptionAfterTheCommandAlsoCounts",
                    {"measure", "--lines", "20", "--card", "1"},
                    [] { fake::script().numCards = 1; },
                    "",
                    "no card 1 (the driver knows 1 card)",
                    3,
                    {{Fn::GetNumCards, 0, 0, 0, 1}}}),
    rowName<CommandCase>);

// --- read and write -------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Registers, BrenlowCommandLine,
    testing::Values(
        CommandCase{
            "Read16BitsOfMemory",
            {"read", "mem", "40", "--width", "16"},
            [] {
                fake::script().reads = {{0x40, 0x1234}};
            },
            "Mem +40 > 1234 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelInPort, 0, 0x40, 0, 0x1234}}},
        CommandCase{"Read8BitsOfIoWithDollar",
                    {"read", "io", "$3", "--width", "8"},
                    [] {
                        fake::script().reads = {{3, 0x80}};
                    },
                    "I/O +3 > 80 Status: 0000\n",
                    "",
                    0,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelInPortB, 0, 3, 0, 0x80}}},
        CommandCase{"Read32BitsByDefault",
                    {"read", "mem", "0xFFFC"},
                    [] {
                        fake::script().reads = {{0xFFFC, 0xFFFFFFFF}};
                    },
                    "Mem +FFFC > FFFFFFFF Status: 0000\n",
                    "",
                    0,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelInPortL, 0, 0xFFFC, 0, 0xFFFFFFFF}}},
        CommandCase{
            "LastByteOfTheSpace",
            {"read", "io", "FFFF", "--width", "8"},
            nullptr,
            "I/O +FFFF > 00 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelInPortB, 0, 0xFFFF, 0, 0}}},
        CommandCase{"SixteenBitsPastTheEnd",
                    {"read", "mem", "FFFF", "--width", "16"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFF' leaves no room for 16 bits before the end of the space at FFFF",
                    2,
                    {}},
        CommandCase{"ThirtyTwoBitsPastTheEnd",
                    {"read", "mem", "FFFD"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFD' leaves no room for 32 bits",
                    2,
                    {}},
        CommandCase{"WritePastTheEnd",
                    {"write", "io", "FFFE", "12345678"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFE' leaves no room for 32 bits",
                    2,
                    {}},
        CommandCase{"FailedSelectionMeansNoRead",
                    {"read", "io", "3"},
                    [] { fake::script().mappingStatus[true] = 0x12; },
                    "I/O +3 > 00000000 Status: 0012\n",
                    "selecting the I/O space answered status 0012; nothing was read",
                    1,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0x12}}},
        CommandCase{
            "Write16BitsOfMemory",
            {"write", "mem", "0x40", "1234", "--width", "16"},
            nullptr,
            "Mem +40 < 1234 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPort, 0, 0x40, 0x1234, 0}}},
        CommandCase{"FailedSelectionMeansNoWrite",
                    {"write", "mem", "40", "AB", "--width", "8"},
                    [] { fake::script().mappingStatus[false] = 0xAA55; },
                    "Mem +40 < AB Status: AA55\n",
                    "selecting the memory space answered status AA55; nothing was written",
                    1,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0xAA55}}},
        CommandCase{
            "FailingWriteStatusFails",
            {"write", "io", "3", "80", "--width", "8"},
            [] { fake::script().writeStatus = 0x1F; },
            "I/O +3 < 80 Status: 001F\n",
            "the write answered status 001F",
            1,
            {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelOutPortB, 0, 3, 0x80, 0x1F}}},
        CommandCase{"VerifyReadsBack",
                    {"write", "mem", "60", "$B", "--verify"},
                    [] {
                        fake::script().reads = {{0x60, 0xB}};
                    },
                    "Mem +60 < 0000000B Status: 0000\nMem +60 > 0000000B Status: 0000\n",
                    "",
                    0,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelOutPortL, 0, 0x60, 0xB, 0},
                     {Fn::RelInPortL, 0, 0x60, 0, 0xB}}},
        CommandCase{"VerifyDifferenceFails",
                    {"write", "mem", "60", "1234", "--width", "16", "--verify"},
                    [] {
                        fake::script().reads = {{0x60, 0x1200}};
                    },
                    "Mem +60 < 1234 Status: 0000\nMem +60 > 1200 Status: 0000\n",
                    "verify: wrote 1234, read back 1200",
                    1,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelOutPort, 0, 0x60, 0x1234, 0},
                     {Fn::RelInPort, 0, 0x60, 0, 0x1200}}}),
    rowName<CommandCase>);

// --- pulse ----------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Pulse, BrenlowCommandLine,
    testing::Values(
        CommandCase{"StartingSettingsAsOstrine",
                    {"pulse"},
                    nullptr,
                    "Card[0]\n"
                    "I/O +3 < 80\tAll ports output\n"
                    "Mem +1500 < 00000000\tTurn off all advanced features\n"
                    "Mem +64 < 000004E2\tMCS Frequency 100 kHz\n"
                    "Mem +68 < 00000000\tMCS Count 0\n"
                    "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5\n"
                    "Generated 3 pulses, 1250/0, on pin C4 & C5\n",
                    "",
                    0,
                    concat({{kCount}, pulseWrites(0x1500, 1250, 0, 0xB)})},
        CommandCase{
            "OtherPinsEveryBitAndExtremes",
            {"--card", "1", "pulse", "--pins", "C6C7", "--period", "65535", "--count", "-32767",
             "--pulses", "65535", "--direction", "--ctrl", "--select"},
            nullptr,
            "Card[1]\n"
            "I/O +3 < 80\tAll ports output\n"
            "Mem +1700 < 00000000\tTurn off all advanced features\n"
            "Mem +64 < 0000FFFF\tMCS Frequency 1.90737773708705 kHz\n"
            "Mem +68 < FFFF8001\tMCS Count -32767\n"
            "Mem +60 < 0000007C\tEnable MotorControl outputs on bits C6 & C7\n"
            "Generated 65535 pulses, 65535/-32767, on pin C6 & C7\n",
            "",
            0,
            [] {
                auto calls = concat({{kCount}, pulseWrites(0x1700, 0xFFFF, 0xFFFF8001, 0x7C)});
                for (size_t i = 1; i < calls.size(); ++i) {
                    calls[i].card = 1;
                }
                return calls;
            }()},
        CommandCase{"FailedWriteFails",
                    {"pulse"},
                    [] { fake::script().writeStatusAt[0x64] = 0xAA55; },
                    "Card[0]\n"
                    "I/O +3 < 80\tAll ports output\n"
                    "Mem +1500 < 00000000\tTurn off all advanced features\n"
                    "FAIL: Mem +64 < 000004E2\tMCS Frequency 100 kHz\n"
                    "Mem +68 < 00000000\tMCS Count 0\n"
                    "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5\n"
                    "Failed to generate 3 pulses, 1250/0, on pin C4 & C5\n",
                    "",
                    1,
                    concat({{kCount}, pulseWrites(0x1500, 1250, 0, 0xB, 0xAA55)})}),
    rowName<CommandCase>);

// --- bad input: exit 2, stderr names the option and the text, no card call --------

CommandCase badInput(const char* name, std::vector<std::string> args, std::string gist) {
    return CommandCase{name, std::move(args), nullptr, "", std::move(gist), 2, {}};
}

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

// --- help and version -------------------------------------------------------------

// Arguments are echoed in messages with every terminal control and
// bidirectional formatting character replaced.
TEST_F(BrenlowCommandLine, MessagesAboutArgumentsEscapeTerminalControls) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string gist;
    };
    const std::string r = "\uFFFD";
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
        fake::Reset();
        err.str("");
        EXPECT_EQ(runArgs(c.args), 2);
        const std::string text = err.str();
        EXPECT_NE(text.find(c.gist), std::string::npos) << text;
        for (const std::string raw : {"\x1B", "\x9B", "\u009B", "\x7F", "\u202E", "\u2067", "\a"}) {
            EXPECT_EQ(text.find(raw), std::string::npos) << text;
        }
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "the message and the hint";
        EXPECT_TRUE(fake::calls().empty());
    }
}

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

TEST_F(BrenlowCommandLine, HelpAndVersionGoToStdoutWithoutCardCalls) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"measure", "--help"}, {"pulse", "-h"}, {"--version"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        out.str("");
        err.str("");
        EXPECT_EQ(runArgs(args), 0);
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(fake::calls().empty());
    }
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
                const std::size_t gap = line.find("  ", 2);
                EXPECT_TRUE(gap != std::string::npos &&
                            line.find_first_not_of(' ', gap) != std::string::npos)
                    << line;
            }
        }
        EXPECT_EQ(out.str().find("Excludes"), std::string::npos);
    }
    out.str("");
    ASSERT_EQ(runArgs({"measure", "--help"}), 0);
    EXPECT_NE(out.str().find("--count N                   Sweeps to make (default 1; not with "
                             "--duration)"),
              std::string::npos)
        << out.str();
}

// --- measuring over time ------------------------------------------------------------

TEST_F(BrenlowCommandLine, TableOnATerminalCsvOtherwise) {
    scriptLine20At100kHz();
    EXPECT_EQ(runArgs({"measure", "--lines", "C4"}, true), 0);
    EXPECT_EQ(out.str(),
              "TIME                      CARD  LINE  PIN  DUTY     FREQUENCY    LOW     HIGH\n"
              "2024-05-01T12:00:00.000Z     0    20  C4   50.00%   100 KHz      5ms     5ms\n");
}

TEST_F(BrenlowCommandLine, StopWhileWaitingEndsCleanlyWithStatistics) {
    scriptLine20At100kHz();
    clock.stopAfterWaits = 2;
    EXPECT_EQ(runArgs({"measure", "--lines", "20", "--count", "100", "--format", "jsonl", "--stats",
                       "--expect", "20:freq=100kHz±1%"}),
              0);
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1]["t"], 1.0);
    EXPECT_EQ(objects[2]["type"], "stats");
    EXPECT_EQ(objects[2]["samples"], 2);
    EXPECT_EQ(objects[2]["frequency_hz"]["mean"], 100000.0);
    EXPECT_EQ(fake::calls().size(), 1u + 2 * 5);
}

TEST_F(BrenlowCommandLine, TextsFollowTheCountsFromSampleToSample) {
    scriptLine20At100kHz();
    // The period changes after the first sweep, and back after the second.
    fake::script().answer = [this](const Call& call) -> uint32_t {
        if (call.offset == kLine20 + 0x1C && clock.waits.size() == 1) {
            return 1300;
        }
        return fake::script().reads[call.offset];
    };
    EXPECT_EQ(runArgs({"measure", "--lines", "20", "--count", "3", "--format", "jsonl"}), 0);
    std::istringstream lines(out.str());
    std::vector<std::string> frequencies;
    for (std::string line; std::getline(lines, line);) {
        frequencies.push_back(nlohmann::json::parse(line)["frequency"]);
    }
    EXPECT_EQ(frequencies, (std::vector<std::string>{"100 KHz", "96.154 KHz", "100 KHz"}));
}

TEST_F(BrenlowCommandLine, ScheduleKeepsItsPaceWhateverTheSweepTakes) {
    scriptLine20At100kHz();
    // Each sweep of two lines takes 0.1 s of the 0.25 s interval.
    fake::script().answer = [this](const Call& call) -> uint32_t {
        if (call.offset == kLine20 + 0x24 || call.offset == 0x424) {
            clock.monotonic += std::chrono::milliseconds(50);
        }
        const auto it = fake::script().reads.find(call.offset);
        return it == fake::script().reads.end() ? 0 : it->second;
    };
    EXPECT_EQ(runArgs({"measure", "--lines", "3,20", "--count", "3", "--interval", "0.25"}), 0);
    using std::chrono::milliseconds;
    EXPECT_EQ(clock.waits,
              (std::vector<FakeClock::Instant::duration>{milliseconds(150), milliseconds(150)}));
}

// A stream that cannot be written, as stdout on a full disk.
class FullStreamBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

struct UnwritableCase {
    const char* name;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& os, const UnwritableCase& c) {
    return os << c.name;
}

class UnwritableOutput : public testing::TestWithParam<UnwritableCase> {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().numCards = 2;
    }
};

// Every command says so when its output cannot be written, and fails.
TEST_P(UnwritableOutput, IsSaidAndFails) {
    FullStreamBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    FakeClock clock;
    std::vector<const char*> argv{"brenlow"};
    for (const std::string& arg : GetParam().args) {
        argv.push_back(arg.c_str());
    }
    const int status =
        brenlow::cli::run(static_cast<int>(argv.size()), argv.data(), out, err, clock, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("brenlow: the output could not be written\n"), std::string::npos)
        << err.str();
}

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
