// brenlow measure: its samples in each format, limits kept and broken, the
// card it names, and its pace over time.
#include "tests/cli/CommandLineFixture.h"

#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace cli_tests {
namespace {

constexpr uint32_t kLine20 = 0x1500;

// Line 20 at 100 kHz, 50%: A = B = 1, P = 1250, pulses 625 (5 ms).
void scriptLine20At100kHz() {
    // This replaces the whole map of offsets to answers, so no other line has a scripted value.
    // The frequency follows from the period register at +0x1C: 125,000,000 / 1250 = 100,000 Hz.
    fake::script().reads = {{kLine20 + 0x30, 1},
                            {kLine20 + 0x34, 1},
                            {kLine20 + 0x1C, 1250},
                            {kLine20 + 0x20, 625},
                            {kLine20 + 0x24, 625}};
}
// The same five answers in the order of the script above, for lineReads to put into the expected
// calls. They must change together with the script, because an expected read also holds the value
// the fake driver answered.
const std::vector<uint32_t> k100kHz{1, 1, 1250, 625, 625};

// The same line at period 1300 (96.154 KHz).
void scriptLine20At96kHz() {
    // Only the period changes: 125,000,000 / 1300 = 96153.846 Hz. The duty in the expected rows
    // stays at 50.00%, since the two pulse counts are still equal at 625.
    scriptLine20At100kHz();
    fake::script().reads[kLine20 + 0x1C] = 1300;
}
const std::vector<uint32_t> k96kHz{1, 1, 1300, 625, 625};

const std::string kCsvHeader = "time,card,line,pin,duty,frequency,low,high,duty_percent,"
                               "frequency_hz,low_s,high_s\r\n";
const std::string kRow100kHz = ",0,20,C4,50.00%,100 KHz,5ms,5ms,50,100000,0.005,0.005\r\n";
// Without a signal duty and frequency have no number, so their last fields are empty between the
// commas, while the low and high times are given as 0.
const std::string kRowNoSignal = ",0,20,C4,- -,- -,0µs,0µs,,,0,0\r\n";

// The count of the cards comes once per run, not once per line or sweep, and the lines follow in
// rising order.
std::vector<Call> sweepOfAllLines() {
    std::vector<Call> calls{kCount};
    for (int line = 0; line < 24; ++line) {
        const auto reads = lineReads(line);
        calls.insert(calls.end(), reads.begin(), reads.end());
    }
    return calls;
}

// Each case gives its arguments, what to script first (nullptr for nothing), the expected output,
// error text, exit status and driver calls. A duration excludes its own end: 0.5 s at 0.25 s
// intervals sweeps at 0 and 0.25 but not at 0.5. The limit 100kHz±0.1% allows 99900 to 100100 Hz,
// so 96153.8 Hz breaks it in both sweeps, yet it is reported once and summed up at the end with
// status 1. A missing reading breaks even 50%±100, which any duty from 0 to 100 would keep. A
// missing card gives status 3 after the count alone.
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
                            // Without a signal duty_percent and frequency_hz are null, but low_s
                            // and high_s are 0.0, just as the CSV row leaves two fields empty and
                            // writes 0 in the others.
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

TEST_F(BrenlowCommandLine, TableOnATerminalCsvOtherwise) {
    scriptLine20At100kHz();
    // The second argument says that out is a terminal. With no --format this alone gives a table:
    // OneSweepOfOneLineAsCsv has the same arguments and expects CSV.
    EXPECT_EQ(runArgs({"measure", "--lines", "C4"}, true), 0);
    EXPECT_EQ(out.str(),
              "TIME                      CARD  LINE  PIN  DUTY     FREQUENCY    LOW     HIGH\n"
              "2024-05-01T12:00:00.000Z     0    20  C4   50.00%   100 KHz      5ms     5ms\n");
}

TEST_F(BrenlowCommandLine, StopWhileWaitingEndsCleanlyWithStatistics) {
    scriptLine20At100kHz();
    // The stop comes in the second wait, so of the 100 sweeps asked for two are made, at 0 and 1
    // s. Being stopped is not a failure and the limit is kept, so the status is 0.
    clock.stopAfterWaits = 2;
    EXPECT_EQ(runArgs({"measure", "--lines", "20", "--count", "100", "--format", "jsonl", "--stats",
                       "--expect", "20:freq=100kHz±1%"}),
              0);
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    // Two samples and one statistics object are expected. A wrong number must end the test here,
    // as the lines below index up to objects[2].
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1]["t"], 1.0);
    EXPECT_EQ(objects[2]["type"], "stats");
    EXPECT_EQ(objects[2]["samples"], 2);
    EXPECT_EQ(objects[2]["frequency_hz"]["mean"], 100000.0);
    // One count and five reads for each of the two sweeps make 11 calls: the statistics come from
    // the samples and ask the card nothing more.
    EXPECT_EQ(fake::calls().size(), 1u + 2 * 5);
}

TEST_F(BrenlowCommandLine, TextsFollowTheCountsFromSampleToSample) {
    scriptLine20At100kHz();
    // The period changes after the first sweep, and back after the second.
    fake::script().answer = [this](const Call& call) -> uint32_t {
        // One wait lies between two sweeps, so waits.size() is 0 in the first sweep, 1 in the
        // second and 2 in the third, and only the second reads period 1300.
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
    // Sweeps are due at 0, 250 and 500 ms, and the first two end at 100 and 350 ms, which leaves
    // 150 ms to wait each time. Waiting the full interval after a sweep would give 250 ms here and
    // let the schedule drift. There is no wait before the first sweep or after the last.
    EXPECT_EQ(clock.waits,
              (std::vector<FakeClock::Instant::duration>{milliseconds(150), milliseconds(150)}));
}

} // namespace
} // namespace cli_tests
