// JOURNAL_STREAM read as systemd writes it: the device and inode of the very
// stream, which a redirected stream is not.
#include "cli/logic/JournalStream.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <string>

namespace {

using brenlow::cli::isJournalStream;

class JournalStream : public testing::Test {
protected:
    void SetUp() override {
        stream = tmpfile();
        ASSERT_NE(stream, nullptr);
        struct stat st {};
        ASSERT_EQ(fstat(fileno(stream), &st), 0);
        // The expected form is device:inode, both in decimal, as to_string writes them.
        device = std::to_string(st.st_dev);
        inode = std::to_string(st.st_ino);
    }
    void TearDown() override { fclose(stream); }

    FILE* stream = nullptr;
    std::string device;
    std::string inode;
};

TEST_F(JournalStream, IsTheStreamTheVariableNames) {
    EXPECT_TRUE(isJournalStream(fileno(stream), (device + ":" + inode).c_str()));
}

TEST_F(JournalStream, IsNoOtherStream) {
    // Open at the same time as the fixture's file, so the two cannot share both device and inode.
    FILE* other = tmpfile();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(isJournalStream(fileno(other), (device + ":" + inode).c_str()));
    fclose(other);
    EXPECT_FALSE(isJournalStream(fileno(stream), nullptr));
    EXPECT_FALSE(isJournalStream(-1, (device + ":" + inode).c_str()));
}

// Near misses of the matching value. A leading blank or a plus sign would get past the C number
// functions, so the digits need a stricter check than those give. The last value is well formed,
// but the 0 appended makes it name another inode.
TEST_F(JournalStream, ValueNotAsSystemdWritesItIsNone) {
    for (const std::string& value :
         {std::string(), device, device + ":", ":" + inode, device + ":" + inode + ":1",
          device + ":" + inode + " ", " " + device + ":" + inode, device + ":+" + inode,
          device + ":-" + inode, device + ":0x" + inode, device + ":" + inode + "0"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(isJournalStream(fileno(stream), value.c_str()));
    }
}

} // namespace
