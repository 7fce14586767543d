#include "vantrel/logic/MeasurementSession.h"

#include "fake/FakeKestly.h"
#include "support/ScriptedLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vantrel;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

class MeasurementSessionTest : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().answer = [](const fake::Call& call) { return lineCount(call.offset); };
        session.setTickClock([this] { return now; });
        session.setWallClock([] { return kNoon; });
        session.start();
    }

    milliseconds now{0};
    MeasurementSession session{4};
};

constexpr unsigned kAllTexts = 0xF;

// The cards of the calls from `first` on, each once, in the order they came.
std::vector<int32_t> cardsCalled(std::size_t first) {
    std::vector<int32_t> cards;
    for (std::size_t k = first; k < fake::calls().size(); ++k) {
        if (cards.empty() || cards.back() != fake::calls()[k].card) {
            cards.push_back(fake::calls()[k].card);
        }
    }
    return cards;
}

TEST_F(MeasurementSessionTest, PollReadsEveryLineInOrderAndRecordsWhatItRead) {
    session.chooseCard(1);
    now = milliseconds(7000);

    const PollReport report = session.poll(".");

    std::vector<fake::Call> expected;
    for (uint32_t line = 0; line < 24; ++line) {
        const uint32_t base = (line + 1) * 0x100;
        const auto count16 = [base](uint32_t offset) {
            return static_cast<uint16_t>(lineCount(base + offset));
        };
        const std::vector<fake::Call> reads =
            lineReads(1, base, count16(0x30), count16(0x34), lineCount(base + 0x1C), count16(0x20),
                      count16(0x24));
        expected.insert(expected.end(), reads.begin(), reads.end());
    }
    EXPECT_EQ(fake::calls(), expected);
    EXPECT_TRUE(report.read);
    EXPECT_EQ(session.polledCard(), 1);
    const TrendHistory& history = session.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.time(0), milliseconds(7000));
    EXPECT_EQ(history.card(0), 1);
    for (int line = 0; line < 24; ++line) {
        SCOPED_TRACE(line);
        const auto n = static_cast<uint16_t>(line);
        const brenlow::LineCounts counts{static_cast<uint32_t>((n + 1) * 125), 10, 200,
                                         static_cast<uint16_t>(n + 1),
                                         static_cast<uint16_t>(2 * n + 1)};
        EXPECT_EQ(history.sample(0, line), counts);
        EXPECT_EQ(session.line(line).counts(), counts);
        EXPECT_EQ(report.changed[static_cast<std::size_t>(line)], kAllTexts);
    }
    EXPECT_EQ(session.line(1).text(LineText::Frequency), "500 KHz");
    EXPECT_EQ(session.lineTexts()[23], (LineTexts{"66.20%", "41.667 KHz", "80\u00b5s", "2ms"}));
    EXPECT_FALSE(report.recorded);
    EXPECT_FALSE(report.recordingFailed);
}

TEST_F(MeasurementSessionTest, ChangesAreReportedForTheirLineOnly) {
    session.chooseCard(0);
    session.poll(".");
    fake::script().answer = [](const fake::Call& call) {
        return call.offset == kLine9Block + 0x1C ? 125 : lineCount(call.offset);
    };
    now = milliseconds(1000);

    const ChangedTexts changed = session.poll(".").changed;

    for (std::size_t line = 0; line < changed.size(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(changed[line], line == 9 ? LineMonitor::bit(LineText::Frequency) : 0u);
    }
    EXPECT_EQ(session.line(9).text(LineText::Frequency), "1 MHz");
    EXPECT_EQ(session.history().size(), 2u);
}

TEST_F(MeasurementSessionTest, TicksJoinAsTheReadingWent) {
    struct Row {
        const char* name;
        bool pause;
        bool startAgain;
        int32_t nextCard;
        TickJoin join;
    };
    const Row rows[] = {
        {"next poll continues", false, false, 0, TickJoin::Continues},
        {"pause leaves a gap", true, false, 0, TickJoin::AfterPause},
        {"start after a pause goes on with the history", true, true, 0, TickJoin::AfterPause},
        {"another card starts a new history", false, false, 1, TickJoin::NewCard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MeasurementSession fresh(4);
        fresh.start();
        fresh.chooseCard(0);
        fresh.setTickClock([] { return milliseconds(0); });
        fresh.poll(".");
        if (row.pause) {
            fresh.pause();
        }
        if (row.startAgain) {
            fresh.start();
        }
        fresh.chooseCard(row.nextCard);
        fresh.setTickClock([] { return milliseconds(1000); });

        fresh.poll(".");

        ASSERT_EQ(fresh.history().size(), 2u);
        EXPECT_EQ(fresh.history().join(0), TickJoin::NewCard);
        EXPECT_EQ(fresh.history().join(1), row.join);
        EXPECT_EQ(fresh.history().card(1), row.nextCard);
    }
}

TEST(MeasurementSessionBeforeStart, PollReadsNothingAndKeepsNoHistory) {
    fake::Reset();
    int clockReads = 0;
    MeasurementSession session(4);
    session.setTickClock([&clockReads] {
        ++clockReads;
        return milliseconds(0);
    });
    session.chooseCard(0);

    const PollReport report = session.poll(".");

    EXPECT_FALSE(report.read);
    EXPECT_FALSE(session.started());
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(session.polledCard(), -1);
    EXPECT_EQ(MeasurementSession(4).chosenCard(), -1);
}

// The card list changing while a poll reads (here from inside its first card
// call) moves the next poll, never the rest of this one.
TEST_F(MeasurementSessionTest, ACardChosenDuringAPollIsReadFromTheNextPoll) {
    session.chooseCard(0);
    fake::script().answer = [this](const fake::Call& call) {
        session.chooseCard(1);
        return lineCount(call.offset);
    };

    session.poll(".");

    EXPECT_EQ(fake::calls().size(), 120u);
    EXPECT_EQ(cardsCalled(0), std::vector<int32_t>{0});
    EXPECT_EQ(session.polledCard(), 0);
    EXPECT_EQ(session.chosenCard(), 1);
    EXPECT_EQ(session.history().card(0), 0);

    now = milliseconds(1000);
    session.poll(".");

    EXPECT_EQ(cardsCalled(120), std::vector<int32_t>{1});
    EXPECT_EQ(session.polledCard(), 1);
    EXPECT_EQ(session.history().card(1), 1);
    EXPECT_EQ(session.history().join(1), TickJoin::NewCard);
}

// The history's ticks and the recording's time are the tick clock's times,
// read once as the recording starts and once a poll before its first card
// call: a late timer's poll keeps its own time, and the polls are not counted
// into times.
TEST(MeasurementSessionClock, EachPollIsStampedWithTheClockOnce) {
    struct Row {
        const char* name;
        // The first time is the recording's start, each later one a poll's.
        std::vector<int64_t> clock;
    };
    const Row rows[] = {
        {"one a second", {0, 1000, 2000, 3000}},
        {"a late timer keeps its own time", {500, 1000, 2600, 3000}},
        {"a clock that stands still", {4000, 4000, 4000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        MeasurementSession session(8);
        std::size_t reads = 0;
        std::vector<std::size_t> callsBeforeRead;
        session.setTickClock([&] {
            callsBeforeRead.push_back(fake::calls().size());
            return milliseconds(row.clock.at(reads++));
        });
        session.start();
        ASSERT_FALSE(session.startRecording("/dev/null"));

        std::vector<milliseconds> recorded;
        for (std::size_t poll = 1; poll < row.clock.size(); ++poll) {
            const PollReport report = session.poll(".");
            ASSERT_TRUE(report.recorded);
            recorded.push_back(report.recorded->recorded);
        }

        EXPECT_EQ(reads, row.clock.size());
        ASSERT_EQ(session.history().size(), row.clock.size() - 1);
        for (std::size_t tick = 0; tick < session.history().size(); ++tick) {
            SCOPED_TRACE(tick);
            EXPECT_EQ(session.history().time(tick), milliseconds(row.clock[tick + 1]));
            // Counted from the first poll, not from the file's opening.
            EXPECT_EQ(recorded[tick], milliseconds(row.clock[tick + 1] - row.clock[1]));
            EXPECT_EQ(callsBeforeRead[tick + 1], tick * 120);
        }
    }
}

// --- The recording ------------------------------------------------------------

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t lineEnds(const fs::path& path) {
    const std::string text = fileText(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class MeasurementSessionRecordingTest : public MeasurementSessionTest {
protected:
    void SetUp() override {
        MeasurementSessionTest::SetUp();
        folder = fs::temp_directory_path() /
                 ("vantrel-session-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        session.chooseCard(1);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(MeasurementSessionRecordingTest, EveryPollUntilTheStop) {
    const fs::path path = folder / "lines.jsonl";
    now = milliseconds(5000);
    ASSERT_FALSE(session.startRecording(path.string()));
    ASSERT_NE(session.recording(), nullptr);

    std::vector<RecordingProgress> progress;
    for (int poll = 1; poll <= 2; ++poll) {
        now += milliseconds(1000);
        const PollReport report = session.poll(".");
        ASSERT_TRUE(report.recorded);
        EXPECT_FALSE(report.recordingFailed);
        progress.push_back(*report.recorded);
    }
    session.stopRecording();
    now += milliseconds(1000);
    const PollReport after = session.poll(".");

    EXPECT_EQ(session.recording(), nullptr);
    EXPECT_FALSE(after.recorded);
    EXPECT_FALSE(after.recordingFailed);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].recorded, milliseconds(0));
    EXPECT_EQ(progress[0].samples, 24);
    EXPECT_EQ(progress[1].recorded, milliseconds(1000));
    EXPECT_EQ(progress[1].samples, 48);
    EXPECT_EQ(progress[1].bytes, static_cast<int64_t>(fs::file_size(path)));
    EXPECT_EQ(lineEnds(path), 48u);
    // The rows carry the card polled, the wall clock's time and the seconds
    // since the recording started on the tick clock.
    const std::string text = fileText(path);
    const std::string firstRow = text.substr(0, text.find('\n'));
    EXPECT_NE(firstRow.find("\"card\":1"), std::string::npos) << firstRow;
    EXPECT_NE(firstRow.find("2024-05-01T12:00:00.000Z"), std::string::npos) << firstRow;
    EXPECT_NE(firstRow.find("\"t\":1.0"), std::string::npos) << firstRow;
}

TEST_F(MeasurementSessionRecordingTest, ANewRecordingEndsTheOneUnderWay) {
    const fs::path first = folder / "first.csv";
    const fs::path second = folder / "second.csv";
    ASSERT_FALSE(session.startRecording(first.string()));
    session.poll(".");

    ASSERT_FALSE(session.startRecording(second.string()));
    const std::size_t firstEnds = lineEnds(first);
    session.poll(".");

    EXPECT_EQ(session.recording()->path(), second.string());
    EXPECT_EQ(firstEnds, 1u + 24u);
    EXPECT_EQ(lineEnds(first), 1u + 24u);
    EXPECT_EQ(lineEnds(second), 1u + 24u);
}

TEST_F(MeasurementSessionRecordingTest, AFileThatCannotBeMadeIsNoRecording) {
    const fs::path missing = folder / "gone" / "lines.csv";

    const std::optional<RecordingFailure> failure = session.startRecording(missing.string());

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, missing.string());
    EXPECT_EQ(failure->reason, "No such file or directory");
    EXPECT_EQ(session.recording(), nullptr);
    EXPECT_FALSE(session.poll(".").recordingFailed);
}

TEST_F(MeasurementSessionRecordingTest, AFileThatFailsEndsTheRecordingAtThatPoll) {
    const fs::path path = folder / "run" / "lines.csv";
    fs::create_directories(path.parent_path());
    ASSERT_FALSE(session.startRecording(path.string()));
    ASSERT_TRUE(session.poll(".").recorded);

    fs::remove_all(path.parent_path());
    const PollReport failed = session.poll(".");
    const PollReport later = session.poll(".");

    EXPECT_TRUE(failed.read);
    EXPECT_FALSE(failed.recorded);
    ASSERT_TRUE(failed.recordingFailed);
    EXPECT_EQ(failed.recordingFailed->path, path.string());
    EXPECT_EQ(failed.recordingFailed->reason, "No such file or directory");
    EXPECT_EQ(session.recording(), nullptr);
    EXPECT_FALSE(later.recorded);
    EXPECT_FALSE(later.recordingFailed);
    // The polls went on.
    EXPECT_EQ(session.history().size(), 3u);
}

TEST_F(MeasurementSessionRecordingTest, ARecordingBeforeTheFirstStartWaitsForIt) {
    const fs::path path = folder / "lines.csv";
    MeasurementSession fresh(4);
    fresh.chooseCard(0);
    ASSERT_FALSE(fresh.startRecording(path.string()));

    EXPECT_FALSE(fresh.poll(".").recorded);
    fresh.start();
    const PollReport report = fresh.poll(".");

    ASSERT_TRUE(report.recorded);
    EXPECT_EQ(report.recorded->samples, 24);
    EXPECT_EQ(lineEnds(path), 1u + 24u);
}

} // namespace
