#include "vantrel/logic/Recording.h"

#include "fake/FakeKestly.h"
#include "records/Sample.h"
#include "records/SampleFormats.h"
#include "vantrel/logic/MeasurementSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace vantrel;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

// Line n reads duty n + 1 / 2n + 1 and pulses 10 / 200; the period grows with
// the poll, so every poll formats new texts, and line 5 has no signal.
uint32_t lineCount(uint32_t offset, uint32_t poll) {
    const uint32_t line = (offset >> 8) - 1;
    switch (offset & 0xFF) {
    case 0x30:
        return line + 1;
    case 0x34:
        return 2 * line + 1;
    case 0x1C:
        return line == 5 ? 0 : (line + 1) * 125 + poll;
    case 0x20:
        return 10;
    default:
        return 200;
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls `session` on `card` with the counts of poll `poll`, as the window's
// timer does: tick `poll` seconds after the recording's start.
struct Poll {
    int32_t card;
    uint32_t poll;
    std::chrono::system_clock::time_point time() const {
        return kNoon + milliseconds(poll * 1000 + 7);
    }
    milliseconds tick() const { return milliseconds(5000 + poll * 1000); }
};

void pollLines(MeasurementSession& session, const Poll& poll) {
    fake::script().answer = [n = poll.poll](const fake::Call& call) {
        return lineCount(call.offset, n);
    };
    session.start();
    session.chooseCard(poll.card);
    session.setTickClock([tick = poll.tick()] { return tick; });
    session.poll(",");
}

// What `brenlow measure`'s writer makes of the same counts, card and times.
std::string brenlowText(brenlow::OutputFormat format, const std::vector<Poll>& polls) {
    std::ostringstream out;
    const auto writer = brenlow::makeSampleWriter(format, out);
    writer->begin();
    for (const Poll& poll : polls) {
        for (int line = 0; line < 24; ++line) {
            brenlow::LineCounts counts;
            counts.period = lineCount(static_cast<uint32_t>(line + 1) << 8 | 0x1C, poll.poll);
            counts.lowPulse = 10;
            counts.highPulse = 200;
            counts.dutyLow = static_cast<uint16_t>(line + 1);
            counts.dutyHigh = static_cast<uint16_t>(2 * line + 1);
            brenlow::Sample sample = brenlow::makeSample(poll.card, line, counts,
                                                         brenlow::lineReadingTexts(counts, "."));
            sample.time = poll.time();
            sample.secondsSinceStart =
                std::chrono::duration<double>(poll.tick() - milliseconds(5000)).count();
            writer->write(sample);
        }
    }
    return out.str();
}

class RecordingTest : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        folder = fs::temp_directory_path() /
                 ("vantrel-recording-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    MeasurementSession session{8};
};

TEST_F(RecordingTest, WritesWhatBrenlowMeasureWritesForTheSameCounts) {
    struct Row {
        const char* name;
        const char* file;
        brenlow::OutputFormat format;
    };
    const Row rows[] = {
        {"csv", "lines.csv", brenlow::OutputFormat::Csv},
        {"json lines by the ending", "lines.JSONL", brenlow::OutputFormat::JsonLines}};
    // Three polls of card 0, then the card list changes to card 1.
    const std::vector<Poll> polls{{0, 0}, {0, 1}, {0, 2}, {1, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = folder / row.file;
        auto started =
            Recording::start(path, recordingFormatFor(path.string()), milliseconds(5000));
        ASSERT_TRUE(started.recording) << started.error;
        for (const Poll& poll : polls) {
            pollLines(session, poll);
            EXPECT_EQ(started.recording->record(session, poll.card, poll.time(), poll.tick()), "");
        }
        EXPECT_EQ(started.recording->samples(), 4 * 24);
        const std::string expected = brenlowText(row.format, polls);
        EXPECT_EQ(started.recording->fileSize(), static_cast<int64_t>(expected.size()));
        started.recording.reset();
        EXPECT_EQ(fileText(path), expected);
    }
}

TEST_F(RecordingTest, MakesNoCardCallOfItsOwn) {
    MeasurementSession plain(8);
    for (uint32_t n = 0; n < 3; ++n) {
        pollLines(plain, {2, n});
    }
    const std::vector<fake::Call> withoutRecording = fake::calls();
    fake::Reset();

    auto started =
        Recording::start(folder / "lines.csv", brenlow::OutputFormat::Csv, milliseconds(5000));
    ASSERT_TRUE(started.recording);
    for (uint32_t n = 0; n < 3; ++n) {
        const Poll poll{2, n};
        pollLines(session, poll);
        started.recording->record(session, 2, poll.time(), poll.tick());
    }

    EXPECT_EQ(fake::calls(), withoutRecording);
}

TEST_F(RecordingTest, AFileThatCannotBeMadeGivesTheReason) {
    struct Row {
        const char* name;
        fs::path path;
        const char* reason;
    };
    const Row rows[] = {
        {"full device takes no header", "/dev/full", "No space left on device"},
        {"missing folder", folder / "gone" / "lines.csv", "No such file or directory"},
        {"a folder", folder, "Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto started =
            Recording::start(row.path, brenlow::OutputFormat::Csv, milliseconds(0));
        EXPECT_FALSE(started.recording);
        EXPECT_EQ(started.error, row.reason);
    }
}

TEST_F(RecordingTest, FullDeviceStopsAtTheFirstPoll) {
    // JSON Lines has no header, so the first poll is the first write.
    auto started =
        Recording::start("/dev/full", brenlow::OutputFormat::JsonLines, milliseconds(5000));
    ASSERT_TRUE(started.recording) << started.error;
    pollLines(session, {0, 0});

    EXPECT_EQ(started.recording->record(session, 0, kNoon, milliseconds(5000)),
              "No space left on device");
    EXPECT_TRUE(started.recording->failed());
    EXPECT_EQ(started.recording->samples(), 0);
    // Stopped: a later poll writes nothing and reports nothing again.
    EXPECT_EQ(started.recording->record(session, 0, kNoon, milliseconds(6000)), "");
}

TEST_F(RecordingTest, RemovedFolderStopsTheRecording) {
    const fs::path path = folder / "run" / "lines.csv";
    fs::create_directories(path.parent_path());
    auto started = Recording::start(path, brenlow::OutputFormat::Csv, milliseconds(5000));
    ASSERT_TRUE(started.recording);
    pollLines(session, {0, 0});
    ASSERT_EQ(started.recording->record(session, 0, kNoon, milliseconds(5000)), "");

    fs::remove_all(path.parent_path());
    pollLines(session, {0, 1});

    EXPECT_EQ(started.recording->record(session, 0, kNoon, milliseconds(6000)),
              "No such file or directory");
    EXPECT_TRUE(started.recording->failed());
    EXPECT_EQ(started.recording->samples(), 24);
}

// A file size limit makes the third poll's write short: the file is cut back
// to the two complete polls before it, with no part of a row.
TEST_F(RecordingTest, ShortWriteLeavesEveryCompletePollAndNoPartialRow) {
    const std::vector<Poll> polls{{0, 0}, {0, 1}};
    const std::string twoPolls = brenlowText(brenlow::OutputFormat::Csv, polls);
    const fs::path path = folder / "lines.csv";
    auto started = Recording::start(path, brenlow::OutputFormat::Csv, milliseconds(5000));
    ASSERT_TRUE(started.recording);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(twoPolls.size() + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<std::string> results;
    for (const Poll& poll : {Poll{0, 0}, Poll{0, 1}, Poll{0, 2}}) {
        pollLines(session, poll);
        results.push_back(started.recording->record(session, 0, poll.time(), poll.tick()));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(results, (std::vector<std::string>{"", "", "File too large"}));
    EXPECT_EQ(started.recording->samples(), 48);
    EXPECT_EQ(fileText(path), twoPolls);
}

TEST(RecordingFormat, ByTheFileEnding) {
    using brenlow::OutputFormat;
    struct Row {
        const char* path;
        OutputFormat format;
    };
    const Row rows[] = {
        {"/tmp/a.csv", OutputFormat::Csv},          {"/tmp/a.jsonl", OutputFormat::JsonLines},
        {"/tmp/a.NDJSON", OutputFormat::JsonLines}, {"/tmp/a.jsonl.txt", OutputFormat::Csv},
        {"/tmp/jsonl", OutputFormat::Csv},          {"a", OutputFormat::Csv}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(recordingFormatFor(row.path), row.format);
    }
}

} // namespace
