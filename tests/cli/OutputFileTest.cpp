// brenlow's output to a regular file ends on a whole row: a file size limit
// that cuts a row short leaves the rows before it, in every format, whether
// the file was emptied or is appended to; the run says why and fails.
#include "cli/logic/OutputFile.h"
#include "cli/logic/Run.h"

#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/FileSizeLimit.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Resets the fake driver and starts a new clock on each call, so equal arguments give equal bytes.
// Both tests rely on this: a run into a string is the yardstick for the run into the file.
int runBrenlow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    fake::Reset();
    fake::script().numCards = 2;
    fake::script().reads = {{0x11C, 1250}, {0x130, 625}, {0x134, 625}};
    FakeClock clock;
    std::vector<const char*> argv{"brenlow"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return brenlow::cli::run(static_cast<int>(argv.size()), argv.data(), out, err, clock, false);
}

struct Case {
    const char* name;
    std::string format;
    // What the file holds before, kept: the file is appended to.
    std::string before;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class OutputFile : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("brenlow-output-file-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // The name of a parameterised test holds a slash, as in TakesEveryRowWhenTheyFit/Csv, so
        // the path can have more than one new level to create.
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_P(OutputFile, EndsOnTheLastWholeRowWhenALimitCutsARowShort) {
    const Case& c = GetParam();
    // Without --stats: each row is a line of its own.
    const std::vector<std::string> args{"measure", "--count",  "3",     "--interval",
                                        "0",       "--format", c.format};
    std::ostringstream whole;
    std::ostringstream ignored;
    ASSERT_EQ(runBrenlow(args, whole, ignored), 0);
    const std::string rows = whole.str();

    const fs::path path = folder / "out";
    std::ofstream(path, std::ios::binary) << c.before;
    // There is no O_CREAT, since the line above has already made the file. With nothing to keep it
    // is emptied, otherwise the writes go after its old text.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (c.before.empty() ? O_TRUNC : O_APPEND));
    ASSERT_GE(fd, 0);
    // About half of the rows fit, and the limit falls inside a row.
    std::size_t room = rows.size() / 2;
    // If the last byte that fits ends a row, one more lets in the first byte of the next row, so
    // that the limit does cut a row.
    if (rows[room - 1] == '\n') {
        ++room;
    }
    std::ostringstream err;
    int status = 0;
    {
        // The limit counts the whole file, so the size of the old text is added to the room for
        // new rows. It is declared first and so goes last: it still holds while the stream and the
        // buffer are destroyed, and is gone before the file is checked.
        const FileSizeLimit limit(c.before.size() + room);
        brenlow::cli::RowFileBuffer buffer(fd);
        std::ostream out(&buffer);
        status = runBrenlow(args, out, err);
    }
    ::close(fd);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "brenlow: the output could not be written (File too large); the file "
                         "ends on its last whole row\n");
    // rfind searches back from the last byte that fits, and + 1 turns the index of the line end
    // into a length. With three rows of 10 bytes, room is 15, the search from 14 finds 9, and 10
    // bytes remain.
    const std::size_t wholeRows = rows.rfind('\n', room - 1) + 1;
    EXPECT_EQ(fileText(path), c.before + rows.substr(0, wholeRows));
}

TEST_P(OutputFile, TakesEveryRowWhenTheyFit) {
    const Case& c = GetParam();
    const std::vector<std::string> args{"measure", "--count", "2",        "--interval",
                                        "0",       "--stats", "--format", c.format};
    std::ostringstream whole;
    std::ostringstream ignored;
    ASSERT_EQ(runBrenlow(args, whole, ignored), 0);

    const fs::path path = folder / "out";
    std::ofstream(path, std::ios::binary) << c.before;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (c.before.empty() ? O_TRUNC : O_APPEND));
    ASSERT_GE(fd, 0);
    std::ostringstream err;
    int status = 0;
    {
        brenlow::cli::RowFileBuffer buffer(fd);
        std::ostream out(&buffer);
        status = runBrenlow(args, out, err);
    }
    ::close(fd);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(fileText(path), c.before + whole.str());
}

// Only CsvAppended has text from before and so opens the file with O_APPEND; the other three start
// from an emptied file.
INSTANTIATE_TEST_SUITE_P(Measure, OutputFile,
                         testing::Values(Case{"Csv", "csv", ""}, Case{"JsonLines", "jsonl", ""},
                                         Case{"Table", "table", ""},
                                         Case{"CsvAppended", "csv",
                                              "an earlier run's last row\r\n"}),
                         rowName<Case>);

} // namespace
