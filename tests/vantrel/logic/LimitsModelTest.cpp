// The limits Vantrel checks on every poll: the table of rules and readings
// every front end shares gives the same verdicts here; a line leaving its
// band fails, counts and recovers; reloading keeps or restarts the verdicts;
// the bands of the trend windows; the table's texts and its CSV.
#include "vantrel/logic/LimitsModel.h"

#include "vantrel/logic/LimitsTable.h"

#include "support/LimitVerdicts.h"
#include "support/LocalZone.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using brenlow::LimitVerdict;
using brenlow::LineCounts;
using vantrel::LimitBand;
using vantrel::LimitsModel;
using vantrel::PollReport;
using vantrel::TrendQuantity;
using namespace std::chrono_literals;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{1714564800s};

// The counts run at 125 MHz: 125,000,000 / 1250 is 100 kHz. Equal duty words make 50 %.
constexpr LineCounts k100kHz{
    .period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1};
// 125,000,000 / 1300 is about 96,153.8 Hz, below the 99,000 Hz that 100 kHz ± 1 % allows. The duty
// words stay equal, so a duty rule on the same line sees no difference.
constexpr LineCounts k96kHz{
    .period = 1300, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1};

// A poll that read `counts` on line 20 and nothing elsewhere, at `time`.
PollReport pollOf(const LineCounts& counts, std::chrono::system_clock::time_point time = kNoon) {
    PollReport report;
    report.read = true;
    // Index 20 is the line that rules may also call C4.
    report.counts[20] = counts;
    report.time = time;
    return report;
}

// Feeds the report to the model before copying the list, so each call counts as a poll of its own.
std::vector<std::size_t> changedBy(LimitsModel& model, const PollReport& report) {
    model.update(report);
    return {model.changedRows().begin(), model.changedRows().end()};
}

// Does not poll: it reads what the latest update left, so call it after changedBy for the same
// step.
std::vector<std::size_t> countedBy(const LimitsModel& model) {
    return {model.countedRows().begin(), model.countedRows().end()};
}

// Limits files in a folder of the test's own.
class LimitsFolder {
protected:
    LimitsFolder() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
        std::string pattern = testing::TempDir() + "limits-model-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
        }
    }
    ~LimitsFolder() { std::filesystem::remove_all(folder); }

    std::string writeFile(const std::string& text, const std::string& name = "bench.limits") {
        const std::string path = (folder / name).string();
        // Truncating lets a test edit a limits file by writing the same name again. The temporary
        // stream closes at the end of this statement, so the text is on disk before the path goes
        // to load.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::filesystem::path folder;
};

class LimitsModelVerdicts : public testing::TestWithParam<LimitVerdictRow>, public LimitsFolder {};

TEST_P(LimitsModelVerdicts, GiveTheTablesVerdict) {
    const LimitVerdictRow& row = GetParam();
    LimitsModel model;
    // load returns the errors it found, so an empty list means that the rule was accepted.
    ASSERT_TRUE(model.load(writeFile(std::string(row.rule) + "\n")).empty());
    model.update(pollOf(row.counts));
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.rows()[0].tally.verdict, row.verdict);
    // Any verdict but Pass counts as failing, whichever side of the band the reading is on.
    EXPECT_EQ(model.failing(), row.verdict == LimitVerdict::Pass ? 0u : 1u);
    EXPECT_EQ(vantrel::limitRowTexts(model.rows()[0])[3],
              row.verdict == LimitVerdict::Pass ? "PASS" : "FAIL");
}

INSTANTIATE_TEST_SUITE_P(Table, LimitsModelVerdicts, testing::ValuesIn(limitVerdictRows()),
                         rowName<LimitVerdictRow>);

class LimitsModelTest : public testing::Test, public LimitsFolder {
protected:
    LimitsModel model;
};

// Line 20 leaves 100 kHz ± 1 % for two polls and comes back: its row fails
// at the next poll, counts both, keeps the first failure's time, and passes
// again; the duty rule beside it passes throughout and changes nothing once
// it has a reading.
TEST_F(LimitsModelTest, ALineLeavingItsBandFailsCountsAndRecovers) {
    // Both rules watch the same line, once by pin and once by number. The frequency tolerance is
    // relative, 99,000 to 101,000 Hz; the duty tolerance is in points, 49 to 51 %.
    ASSERT_TRUE(model.load(writeFile("C4:freq=100kHz±1%\n20:duty=50%±1\n")).empty());
    EXPECT_EQ(model.summary(), "2 rules, not yet measured");
    // A default report changes no row and is not counted as a poll, so polls() ends at exactly the
    // five steps below.
    EXPECT_EQ(changedBy(model, {}), std::vector<std::size_t>{});
    EXPECT_EQ(model.polls(), 0);

    // `changed` lists rows whose verdict differs from the poll before; `counted` lists rows that
    // kept a failing verdict and only raised their failure count. A row that has just failed is
    // therefore in the first list alone.
    struct Step {
        LineCounts counts;
        std::vector<std::size_t> changed;
        std::vector<std::size_t> counted;
        std::size_t failing;
        bool summaryChanged;
        const char* summary;
    };
    const Step steps[] = {{k100kHz, {0, 1}, {}, 0, true, "all 2 rules pass"},
                          {k100kHz, {}, {}, 0, false, "all 2 rules pass"},
                          {k96kHz, {0}, {}, 1, true, "1 of 2 rules fails"},
                          {k96kHz, {}, {0}, 1, false, "1 of 2 rules fails"},
                          {k100kHz, {0}, {}, 0, true, "all 2 rules pass"}};
    int second = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(second);
        // This call does the update, so it has to come before the other checks of the step. The
        // polls are one second apart, which puts the first failure, in the third step, at kNoon +
        // 2 s.
        EXPECT_EQ(changedBy(model, pollOf(step.counts, kNoon + std::chrono::seconds(second++))),
                  step.changed);
        EXPECT_EQ(countedBy(model), step.counted);
        EXPECT_EQ(model.failing(), step.failing);
        EXPECT_EQ(model.summaryChanged(), step.summaryChanged);
        EXPECT_EQ(model.summary(), step.summary);
    }
    const brenlow::LimitTally& tally = model.rows()[0].tally;
    EXPECT_EQ(tally.failures, 2);
    EXPECT_EQ(tally.firstFailureTime, kNoon + 2s);
    EXPECT_EQ(model.rows()[1].tally.failures, 0);
    EXPECT_EQ(model.polls(), 5);
}

// A file with errors leaves its rules loaded before counting on; the same
// rules again keep their verdicts; other rules start afresh; another file
// with errors leaves none.
TEST_F(LimitsModelTest, ReloadingKeepsOrRestartsTheVerdicts) {
    const std::string path = writeFile("C4:freq=100kHz±1%\n");
    ASSERT_TRUE(model.load(path).empty());
    // One failing poll leaves a tally of 1, which shows after each reload whether the verdicts
    // were kept.
    model.update(pollOf(k96kHz));

    writeFile("C4:freq=100kHz±1%\nC9:freq=1Hz±1\n");
    EXPECT_EQ(model.load(path), (std::vector<brenlow::LimitsFileError>{
                                    {2, "'C9:freq=1Hz±1': 'C9' is not a line (0-23 or a pin "
                                        "such as C4)"}}));
    EXPECT_EQ(model.path(), path);
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.rows()[0].tally.failures, 1);

    // A trailing comment is not part of the rule, so the tally and the poll count both survive
    // this edit.
    writeFile("C4:freq=100kHz±1%   # edited comment\n");
    EXPECT_TRUE(model.load(path).empty());
    EXPECT_EQ(model.rows()[0].tally.failures, 1);
    EXPECT_EQ(model.polls(), 1);

    // The rule's text is the same but its file line is now 2, and that alone makes it a different
    // rule: readings and polls go back to 0.
    writeFile("# moved down a line\nC4:freq=100kHz±1%\n");
    EXPECT_TRUE(model.load(path).empty());
    EXPECT_EQ(model.rows()[0].limit.fileLine, 2);
    EXPECT_EQ(model.rows()[0].tally.readings, 0);
    EXPECT_EQ(model.polls(), 0);

    // Another file with errors: the rules of the first are not its.
    const std::string other = writeFile("C9:freq=1Hz±1\n", "other.limits");
    // The path moves to the new file although its only rule is wrong, and no rows remain from the
    // first.
    EXPECT_EQ(model.load(other).size(), 1u);
    EXPECT_EQ(model.path(), other);
    EXPECT_TRUE(model.rows().empty());
    ASSERT_TRUE(model.load(path).empty());

    model.clear();
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(model.path(), "");
    EXPECT_EQ(model.summary(), "No limits loaded");
    EXPECT_EQ(changedBy(model, pollOf(k96kHz)), std::vector<std::size_t>{});
}

TEST_F(LimitsModelTest, BandsKeepEveryRuleOfTheirLineAndQuantity) {
    ASSERT_TRUE(model
                    .load(writeFile("C4:freq=100kHz±1%\n"
                                    "20:freq=100.5kHz±1%   # narrows the band above\n"
                                    "C4:low=5ms±1ms\n"
                                    "A1:duty=1%±5          # below 0 is cut\n"
                                    "A2:duty=50%±1\nA2:duty=60%±1\n"))
                    .empty());
    // The band is the overlap of both rules: 99,000 to 101,000 and 99,495 to 101,505 leave 99,495
    // to 101,000.
    EXPECT_EQ(model.band(20, TrendQuantity::Frequency), (LimitBand{99495.0, 101000.0}));
    // The line's third rule limits its low pulse, which gives no duty band.
    EXPECT_EQ(model.band(20, TrendQuantity::DutyCycle), std::nullopt);
    // 1 % ± 5 points would run from -4 to 6; the lower end is raised to 0.
    EXPECT_EQ(model.band(1, TrendQuantity::DutyCycle), (LimitBand{0.0, 6.0}));
    // No value keeps both.
    EXPECT_EQ(model.band(2, TrendQuantity::DutyCycle), std::nullopt);
    EXPECT_EQ(model.band(0, TrendQuantity::Frequency), std::nullopt);
}

TEST_F(LimitsModelTest, TableTextsAndCsv) {
    LocalZone zone;
    // Central European time with its summer rule: in May local time is two hours ahead of UTC, so
    // noon UTC shows as 14:00.
    zone.use("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string path = writeFile("C4:freq=100kHz±1%\n\n# \"quoted\", with a comma\n"
                                       "C4:duty=50%±1\n");
    ASSERT_TRUE(model.load(path).empty());
    EXPECT_EQ(vantrel::limitRowTexts(model.rows()[0]),
              (vantrel::LimitRowTexts{"1", "C4:freq=100kHz±1%", "", "", "", ""}));
    // Both polls fail, so the count is 2 while the time stays that of the first, 1.5 s past noon.
    // The table shows it in local time without the fraction.
    model.update(pollOf(k96kHz, kNoon + 1500ms));
    model.update(pollOf(k96kHz, kNoon + 2500ms));
    EXPECT_EQ(vantrel::limitRowTexts(model.rows()[0]),
              (vantrel::LimitRowTexts{"1", "C4:freq=100kHz±1%", "96153.84615 Hz", "FAIL", "2",
                                      "14:00:01"}));
    EXPECT_EQ(vantrel::limitRowTexts(model.rows()[1]),
              (vantrel::LimitRowTexts{"4", "C4:duty=50%±1", "50 %", "PASS", "0", ""}));
    // Unlike the table, the CSV gives the first failure in UTC with milliseconds, and its verdict
    // tells the side of the band: "below" where the table says FAIL. A rule that has not failed
    // leaves the last field empty.
    EXPECT_EQ(vantrel::limitsTableCsv(model),
              "file,file_line,rule,line,pin,quantity,minimum,maximum,unit,reading,value,verdict,"
              "polls,failing_polls,first_failure\r\n" +
                  path +
                  ",1,C4:freq=100kHz±1%,20,C4,freq,99000,101000,Hz,freq 96153.84615 Hz (96.154 "
                  "KHz),96153.84615,below,2,2,2024-05-01T12:00:01.500Z\r\n" +
                  path + ",4,C4:duty=50%±1,20,C4,duty,49,51,%,duty 50 % (50.00%),50,pass,2,0,\r\n");
}

} // namespace
