// brenlow check and measure --expect-file against the scripted fake driver:
// the table of rules and readings every front end shares gives the same
// verdicts through check, measure --expect-file and --expect; check's
// verdict lines and JSON, its sweeps and the card calls they make; limits
// files with errors, which touch no card.
#include "tests/cli/CommandLineFixture.h"

#include "card/CardRegisters.h"
#include "fake/FakeKestly.h"
#include "support/LimitVerdicts.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_tests {
namespace {

constexpr uint32_t kLine20 = 0x1500;

void scriptLine20(const brenlow::LineCounts& counts) {
    fake::script().reads[kLine20 + 0x30] = counts.dutyLow;
    fake::script().reads[kLine20 + 0x34] = counts.dutyHigh;
    fake::script().reads[kLine20 + 0x1C] = counts.period;
    fake::script().reads[kLine20 + 0x20] = counts.lowPulse;
    fake::script().reads[kLine20 + 0x24] = counts.highPulse;
}

// brenlow on a fake of two plain cards, on string streams and a fake
// clock, with limits files in a folder of the test's own.
class LimitsRun {
protected:
    // Returns void because a fatal ASSERT_NE can only leave such a function. SetUp() calls it, so
    // each test starts with a reset fake and an empty folder.
    void makeFolder() {
        fake::Reset();
        fake::script().numCards = 2;
        std::string pattern = testing::TempDir() + "check-XXXXXX";
        // mkdtemp writes the chosen name over the XXXXXX in place, so pattern holds the real path
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void removeFolder() { std::filesystem::remove_all(folder); }

    std::string writeFile(const std::string& name, const std::string& text) const {
        const std::string path = (folder / name).string();
        // Binary mode keeps line ends as the test wrote them, "\r\n" included. The temporary
        // stream closes at the end of the statement, so the text is on disk before brenlow reads
        // it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    int runArgs(const std::vector<std::string>& args) { return runBrenlow(args, out, err, clock); }

    // Needed between two runs in one test, since the streams and the call list only grow. The
    // clock and the script are kept: a second run goes on from the time the first one reached.
    void clearOutput() {
        out.str("");
        err.str("");
        fake::calls().clear();
    }

    std::filesystem::path folder;
    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
};

// LimitsRun is no testing::Test itself, so that this fixture and the parameterised CheckVerdicts
// can both mix it in without inheriting Test twice.
class BrenlowCheck : public testing::Test, public LimitsRun {
protected:
    void SetUp() override { makeFolder(); }
    void TearDown() override { removeFolder(); }
};

class CheckVerdicts : public testing::TestWithParam<LimitVerdictRow>, public LimitsRun {
protected:
    void SetUp() override { makeFolder(); }
    void TearDown() override { removeFolder(); }
};

TEST_P(CheckVerdicts, EveryFrontEndOfBrenlowGivesTheTablesVerdict) {
    const LimitVerdictRow& row = GetParam();
    // Any verdict but Pass, a missing reading included, must end in exit status 1.
    const bool passes = row.verdict == brenlow::LimitVerdict::Pass;
    scriptLine20(row.counts);
    const std::string file = writeFile("row.limits", std::string(row.rule) + "\n");

    ASSERT_EQ(runArgs({"check", file, "--json"}), passes ? 0 : 1) << err.str();
    const auto document = nlohmann::json::parse(out.str());
    // Indexed by the enum's value, so the order here must follow the order of LimitVerdict's
    // enumerators.
    const char* names[] = {"pass", "below", "above", "no reading"};
    EXPECT_EQ(document["rules"][0]["verdict"], names[static_cast<int>(row.verdict)]);
    EXPECT_EQ(document["passed"], passes);
    EXPECT_EQ(fake::calls(),
              concat({{kCount},
                      lineReads(20, {row.counts.dutyLow, row.counts.dutyHigh, row.counts.period,
                                     row.counts.lowPulse, row.counts.highPulse})}));

    clearOutput();
    EXPECT_EQ(runArgs({"measure", "--lines", "20", "--expect-file", file}), passes ? 0 : 1);
    // measure has no verdict to parse here, so stderr stands in for it: silent when the rule is
    // kept, not empty when it is broken.
    EXPECT_EQ(err.str().empty(), passes) << err.str();
    clearOutput();
    EXPECT_EQ(runArgs({"measure", "--lines", "20", "--expect", row.rule}), passes ? 0 : 1);
    EXPECT_EQ(err.str().empty(), passes) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Table, CheckVerdicts, testing::ValuesIn(limitVerdictRows()),
                         rowName<LimitVerdictRow>);

// Line 20 at 100 kHz, 50 %; line 3 at 1 MHz held high a third.
void scriptTwoLines() {
    scriptLine20({.period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1});
    fake::script().reads[0x400 + 0x30] = 2;
    fake::script().reads[0x400 + 0x34] = 1;
    fake::script().reads[0x400 + 0x1C] = 125;
}

const std::string kBench = "# Bench 7\n"
                           "C4:freq=100kHz±1%   # the pulse output\n"
                           "\n"
                           "C4:duty=50%±0.5\n"
                           "3:duty=50%±1\n"
                           "A3:freq=1MHz±0\n";

TEST_F(BrenlowCheck, AVerdictPerRuleInFileOrderThenTheSummary) {
    scriptTwoLines();
    const std::string file = writeFile("bench.limits", kBench);
    EXPECT_EQ(runArgs({"check", file}), 1);
    // The rule is echoed without its trailing spaces and comment. Limits are inclusive: ±0 makes
    // both 1000000 Hz, and a reading of exactly that passes.
    EXPECT_EQ(out.str(), file +
                             ":2: PASS C4:freq=100kHz±1%: freq 100000 Hz (100 KHz), limits "
                             "99000 to 101000 Hz\n" +
                             file +
                             ":4: PASS C4:duty=50%±0.5: duty 50 % (50.00%), limits 49.5 "
                             "to 50.5 %\n" +
                             file +
                             ":5: FAIL 3:duty=50%±1: duty 33.33333333 % (33.33%), limits "
                             "49 to 51 %, failed at 2024-05-01T12:00:00.000Z\n" +
                             file +
                             ":6: PASS A3:freq=1MHz±0: freq 1000000 Hz (1 MHz), limits "
                             "1000000 to 1000000 Hz\n"
                             "1 of 4 rules fails\n");
    EXPECT_EQ(err.str(), "");
    // Each line once a sweep, in ascending order, whatever the file's order.
    EXPECT_EQ(
        fake::calls(),
        concat({{kCount}, lineReads(3, {2, 1, 125, 0, 0}), lineReads(20, {1, 1, 1250, 625, 625})}));
}

TEST_F(BrenlowCheck, EveryFileGivesItsRulesAndAllPassIsStatusZero) {
    scriptTwoLines();
    const std::string first = writeFile("first.limits", "C4:freq=100kHz±1%\n");
    // Ends in "\r\n" to show that the carriage return is not taken into the rule or its echo. Line
    // numbers start again at 1 in each file.
    const std::string second = writeFile("second.limits", "A3:freq=1MHz±0\r\n");
    EXPECT_EQ(runArgs({"check", first, second}), 0);
    EXPECT_EQ(out.str(), first +
                             ":1: PASS C4:freq=100kHz±1%: freq 100000 Hz (100 KHz), limits "
                             "99000 to 101000 Hz\n" +
                             second +
                             ":1: PASS A3:freq=1MHz±0: freq 1000000 Hz (1 MHz), limits "
                             "1000000 to 1000000 Hz\n"
                             "all 2 rules pass\n");
}

// The second of three sweeps reads 96.154 KHz: the rule fails once, and
// shows that reading and its time.
TEST_F(BrenlowCheck, ARuleFailsWhenAnySampleDoes) {
    scriptTwoLines();
    int periodReads = 0;
    fake::script().answer = [&periodReads](const fake::Call& call) -> uint32_t {
        if (call.offset == kLine20 + 0x1C) {
            return ++periodReads == 2 ? 1300 : 1250;
        }
        const auto found = fake::script().reads.find(call.offset);
        return found == fake::script().reads.end() ? 0 : found->second;
    };
    const std::string file = writeFile("c4.limits", "C4:freq=100kHz±1%\n");
    EXPECT_EQ(runArgs({"check", file, "--count", "3", "--interval", "0.5"}), 1);
    EXPECT_EQ(out.str(), file + ":1: FAIL C4:freq=100kHz±1%: freq 96153.84615 Hz (96.154 KHz), "
                                "limits 99000 to 101000 Hz, 1 of 3 samples failed, the first at "
                                "2024-05-01T12:00:00.500Z\n"
                                "the rule fails\n");
    // Three sweeps have two waits between them and none after the last.
    EXPECT_EQ(clock.waits.size(), 2u);

    clearOutput();
    // Both resets are needed for the same failure to recur: the counter so that the second sweep
    // reads 1300 again, the clock so that this sweep falls at 12:00:00.500 again.
    periodReads = 0;
    clock = FakeClock();
    EXPECT_EQ(runArgs({"check", file, "--duration", "2", "--interval", "0.5", "--json"}), 1);
    const auto rule = nlohmann::json::parse(out.str())["rules"][0];
    // Sweeps fall at 0, 0.5, 1 and 1.5 s; none starts at 2 s, when the duration is over.
    EXPECT_EQ(rule["samples"], 4);
    EXPECT_EQ(rule["failed_samples"], 1);
    EXPECT_EQ(rule["verdict"], "below");
    EXPECT_EQ(rule["value"], "96153.84615");
    EXPECT_EQ(rule["first_failure"], "2024-05-01T12:00:00.500Z");
}

TEST_F(BrenlowCheck, JsonHoldsEveryVerdictWithExactLimits) {
    scriptTwoLines();
    const std::string file = writeFile("bench.limits", "C4:freq=100kHz±0.07%\n3:duty=50%±1\n");
    EXPECT_EQ(runArgs({"check", "--json", file}), 1);
    // The path goes into the JSON text unescaped, so the temporary folder's name must hold no
    // quote or backslash. 0.07 % of 100 kHz is 70 Hz, hence 99930 and 100070, compared as strings
    // and so digit for digit.
    const auto expected = nlohmann::json::parse(R"({"card": 0, "sweeps": 1, "passed": false,
        "summary": "1 of 2 rules fails", "rules": [
        {"file": ")" + file + R"(", "file_line": 1, "rule": "C4:freq=100kHz±0.07%", "line": 20,
         "pin": "C4", "quantity": "freq", "unit": "Hz", "minimum": "99930", "maximum": "100070",
         "passed": true, "verdict": "pass", "value": "100000", "samples": 1,
         "failed_samples": 0, "first_failure": null},
        {"file": ")" + file + R"(", "file_line": 2, "rule": "3:duty=50%±1", "line": 3,
         "pin": "A3", "quantity": "duty", "unit": "%", "minimum": "49", "maximum": "51",
         "passed": false, "verdict": "below", "value": "33.33333333", "samples": 1,
         "failed_samples": 1, "first_failure": "2024-05-01T12:00:00.000Z"}]})");
    // Comparing parsed documents ignores spacing and key order, which is why the raw text is
    // checked as well.
    EXPECT_EQ(nlohmann::json::parse(out.str()), expected);
    // One line, keys in the order above.
    EXPECT_EQ(out.str().find('\n'), out.str().size() - 1);
    EXPECT_TRUE(out.str().starts_with(R"({"card":0,"sweeps":1,"passed":false,"summary":)"));
}

TEST_F(BrenlowCheck, FileErrorsAreAllListedAndTouchNoCard) {
    const std::string bad = writeFile("bad.limits", "C4:freq=100kHz±1%\nC9:freq=1Hz±1\n"
                                                    "# fine\nC4:duty=50%\n");
    const std::string good = writeFile("good.limits", "C4:freq=100kHz±1%\n");
    const std::string empty = writeFile("empty.limits", "# nothing yet\n");
    // One bad file does not stop the others from being read: errors come in argument order, two
    // from the bad file, and the good file adds nothing.
    EXPECT_EQ(runArgs({"check", good, bad, empty, (folder / "missing.limits").string()}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "brenlow: " + bad +
                             ":2: 'C9:freq=1Hz±1': 'C9' is not a line (0-23 or a pin such as C4)\n"
                             "brenlow: " +
                             bad +
                             ":4: 'C4:duty=50%': no tolerance (± or +- followed by a number)\n" +
                             "brenlow: " + empty +
                             ": holds no rule (LINE:QUANTITY=VALUE±TOLERANCE)\n"
                             "brenlow: " +
                             (folder / "missing.limits").string() +
                             ": cannot be opened: No such file or directory\n");
    // Not even the card count is asked for when a limits file has errors.
    EXPECT_TRUE(fake::calls().empty());

    clearOutput();
    EXPECT_EQ(runArgs({"measure", "--expect-file", bad}), 2);
    // measure prints only the first error and counts the rest: the file has two, hence "1 more".
    EXPECT_EQ(err.str(), "brenlow: --expect-file: " + bad +
                             ":2: 'C9:freq=1Hz±1': 'C9' is not a line (0-23 or a pin such as C4) "
                             "(and 1 more; brenlow check lists them)\n"
                             "Run 'brenlow measure --help' for more information.\n");
    EXPECT_TRUE(fake::calls().empty());
}

TEST_F(BrenlowCheck, NoSuchCardAfterTheFileIsRead) {
    const std::string file = writeFile("c4.limits", "C4:freq=100kHz±1%\n");
    // Cards 0 and 1 exist, so 2 is the first number refused. The count is the only call, and no
    // register is read.
    EXPECT_EQ(runArgs({"--card", "2", "check", file}), 3);
    EXPECT_EQ(err.str(), "brenlow: no card 2 (the driver knows 2 cards)\n");
    EXPECT_EQ(fake::calls(), std::vector<Call>{kCount});
}

// Stopped before its first sweep, nothing was measured: no rule passes.
TEST_F(BrenlowCheck, ARuleNotMeasuredFails) {
    const std::string file = writeFile("c4.limits", "C4:freq=100kHz±1%\n");
    // Set before the run, so no sweep takes place, and the verdict line has neither a reading nor
    // a time of failure.
    clock.stopped = true;
    EXPECT_EQ(runArgs({"check", file}), 1);
    EXPECT_EQ(out.str(), file +
                             ":1: FAIL C4:freq=100kHz±1%: not measured, limits 99000 to 101000 Hz\n"
                             "the rule fails\n");
}

TEST_F(BrenlowCheck, MeasureNamesTheFileLineOfABrokenRule) {
    scriptTwoLines();
    const std::string file = writeFile("bench.limits", kBench);
    // Rules from --expect and --expect-file apply together. C4 reads exactly 50 % and keeps its ±0
    // rule, so only the file's fifth line is broken, and the message points to it.
    EXPECT_EQ(runArgs({"measure", "--lines", "3,C4", "--expect", "C4:duty=50%±0", "--expect-file",
                       file, "--format", "jsonl"}),
              1);
    EXPECT_EQ(err.str(), "brenlow: 2024-05-01T12:00:00.000Z line 3 (A3): duty 33.33333333 % "
                         "(33.33%), expected " +
                             file +
                             ":5: 3:duty=50%±1 (49 to 51 %)\n"
                             "brenlow: limits not kept on line 3 (A3)\n");

    clearOutput();
    EXPECT_EQ(runArgs({"measure", "--lines", "C4", "--expect-file", file}), 2);
    EXPECT_EQ(err.str(), "brenlow: --expect-file: " + file +
                             ":5: '3:duty=50%±1' names line 3 (A3), which --lines does not "
                             "measure\nRun 'brenlow measure --help' for more information.\n");
    EXPECT_TRUE(fake::calls().empty());
}

} // namespace
} // namespace cli_tests
