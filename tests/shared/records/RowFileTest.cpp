// Rows appended to a file that must end on a whole row: a write cut short by
// a file size limit is cut back to the rows before it, however the file was
// opened, and the next append goes on at the cut; a file that cannot be cut
// says why and keeps what it took.
#include "records/RowFile.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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

class RowFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("brenlow-row-file-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "rows.csv";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    fs::path path;
};

struct Opening {
    const char* name;
    // What the file holds before the rows, and how it is opened for them.
    std::string before;
    int flags;
    // Where the descriptor's offset stands when the rows start; an appending
    // one writes at the end wherever it stands.
    off_t offset;
};

TEST_F(RowFileTest, AShortWriteIsCutBackToTheRowsBeforeIt) {
    const std::string row1 = "2024-05-01T12:00:00.000Z,0,0,A0\r\n";
    const std::string row2 = "2024-05-01T12:00:01.000Z,0,0,A0\r\n";
    // One append, two rows: the limit falls in the second, and both go.
    const std::string rows34 = "2024-05-01T12:00:02.000Z,0,0,A0\r\n"
                               "2024-05-01T12:00:03.000Z,0,0,A0\r\n";
    const std::string row5 = "2024-05-01T12:00:04.000Z,0,0,A0\r\n";
    const Opening openings[] = {
        {"emptied", "", O_WRONLY | O_TRUNC, 0},
        {"appending after a header", "TIME,CARD,LINE,PIN\r\n", O_WRONLY | O_APPEND, 0},
        {"placed after a header", "TIME,CARD,LINE,PIN\r\n", O_WRONLY, 20},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        std::ofstream(path, std::ios::binary) << opening.before;
        const int fd = ::open(path.c_str(), opening.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, opening.offset, SEEK_SET), opening.offset);
        brenlow::RowFile rows(fd);
        EXPECT_TRUE(rows.cutsBack());
        std::vector<int> results;
        {
            const FileSizeLimit limit(opening.before.size() + row1.size() + row2.size() +
                                      rows34.size() - 5);
            for (const std::string* text : {&row1, &row2, &rows34}) {
                results.push_back(rows.append(*text));
            }
        }
        EXPECT_EQ(results, (std::vector<int>{0, 0, EFBIG}));
        EXPECT_EQ(rows.written(), static_cast<int64_t>(row1.size() + row2.size()));
        EXPECT_EQ(fileText(path), opening.before + row1 + row2);

        // Room again: the next rows follow on at the cut, with no gap.
        EXPECT_EQ(rows.append(row5), 0);
        EXPECT_EQ(fileText(path), opening.before + row1 + row2 + row5);
        ::close(fd);
    }
}

// A device cannot be cut: the append says why, and nothing was put down.
TEST_F(RowFileTest, ADeviceSaysWhyAndIsNotCut) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    brenlow::RowFile rows(fd);
    EXPECT_FALSE(rows.cutsBack());
    EXPECT_EQ(rows.append("row\r\n"), ENOSPC);
    EXPECT_EQ(rows.written(), 0);
    ::close(fd);
}

} // namespace
