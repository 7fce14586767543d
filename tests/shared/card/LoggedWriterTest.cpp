/*
 * Checks a writer that selects a card's address space, writes one register, passes a line about it
 * to a callback and remembers whether anything failed. The fake driver's script decides which
 * status each call returns, so a test sets it first, then writes, and then compares the lines, the
 * recorded calls and the failure flag. The flag outlives later successful writes until it is
 * cleared.
 */
#include "card/LoggedWriter.h"

#include "fake/FakeKestly.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using brenlow::LoggedWriter;
using fake::Call;
using fake::Fn;

class OstrineLoggedWriter : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    // Declared before the writer, whose callback appends to it, so it is constructed first and
    // destroyed last.
    std::vector<std::string> lines;
    LoggedWriter writer{[this](const std::string& line) { lines.push_back(line); }};
};

// A driver status with the prefix it puts before the log line, and whether it counts as a failure.
struct StatusCase {
    const char* name;
    uint16_t status;
    const char* prefix;
    bool failed;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) {
    return os << c.name;
}

// The parameter comes in through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class StatusPrefixTest : public OstrineLoggedWriter,
                         public testing::WithParamInterface<StatusCase> {};

// The prefix of the status alone, and the failure a write with that status
// leaves behind.
TEST_P(StatusPrefixTest, PrefixAndFailure) {
    EXPECT_EQ(brenlow::statusPrefix(GetParam().status), GetParam().prefix);
    // Set before the write, as the fake answers with the status scripted at the time of the call.
    fake::script().writeStatus = GetParam().status;
    writer.writeMemoryDword(0, 0x64, 1, "what it does");
    EXPECT_EQ(lines, std::vector<std::string>{std::string(GetParam().prefix) +
                                              "Mem +64 < 00000001\twhat it does"});
    EXPECT_EQ(writer.hasFailed(), GetParam().failed);
}

// Status 0 gives no prefix and 0xAA55 has a text of its own. The others are shown in upper-case
// hex without padding, so 0x1 is "Error 1" and the neighbour 0xAA54 is an ordinary error.
INSTANTIATE_TEST_SUITE_P(Ostrine, StatusPrefixTest,
                         testing::Values(StatusCase{"Success", 0, "", false},
                                         StatusCase{"DistinctFailure", 0xAA55, "FAIL: ", true},
                                         StatusCase{"ErrorTwoDigits", 0x1F, "Error 1F on ", true},
                                         StatusCase{"ErrorOneDigit", 0x1, "Error 1 on ", true},
                                         StatusCase{"ErrorHighBit", 0x8000, "Error 8000 on ", true},
                                         StatusCase{"ErrorNextToFail", 0xAA54, "Error AA54 on ",
                                                    true}),
                         rowName<StatusCase>);

// One write with the driver answering writeStatus; the line and the calls.
struct WriteCase {
    const char* name;
    // Chooses between a byte write to I/O space and a 32-bit write to memory space.
    bool io;
    uint16_t offset;
    uint32_t value;
    uint16_t writeStatus;
    const char* line;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) {
    return os << c.name;
}

class WriteTest : public OstrineLoggedWriter, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, SelectsSpaceWritesAndLogs) {
    const WriteCase& c = GetParam();
    fake::script().writeStatus = c.writeStatus;
    if (c.io) {
        // The value is narrowed to a byte, so the I/O rows must keep to 0xFF or below for the
        // recorded value to match.
        writer.writeIoByte(2, c.offset, static_cast<uint8_t>(c.value), "what it does");
    } else {
        writer.writeMemoryDword(2, c.offset, c.value, "what it does");
    }
    // The space is selected before the write, 1 for I/O and 0 for memory, on the same card. The
    // selection succeeds here; only the write carries the row's status.
    const std::vector<Call> expected{
        {Fn::RelChangeMapping, 2, 0, c.io ? 1u : 0u, 0},
        {c.io ? Fn::RelOutPortB : Fn::RelOutPortL, 2, c.offset, c.value, c.writeStatus}};
    EXPECT_EQ(fake::calls(), expected);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_EQ(writer.hasFailed(), c.writeStatus != 0);
}

// The value is padded to the width of the write, two hex digits for a byte and eight for a dword,
// while the offset is not padded. A negative value shows its two's complement pattern: -5 is
// FFFFFFFB. A failed write is logged with the same text after its prefix.
INSTANTIATE_TEST_SUITE_P(
    Ostrine, WriteTest,
    testing::Values(
        WriteCase{"IoByte", true, 3, 0x80, 0, "I/O +3 < 80\twhat it does"},
        WriteCase{"IoByteValuePaddedToTwo", true, 3, 0x5, 0, "I/O +3 < 05\twhat it does"},
        WriteCase{"IoByteWideOffset", true, 0xABCD, 0xFF, 0, "I/O +ABCD < FF\twhat it does"},
        WriteCase{"MemNegativeAsPattern", false, 0x68, static_cast<uint32_t>(-5), 0,
                  "Mem +68 < FFFFFFFB\twhat it does"},
        WriteCase{"MemZeroPaddedToEight", false, 0x1500, 0, 0,
                  "Mem +1500 < 00000000\twhat it does"},
        WriteCase{"MemOffsetZeroOneDigit", false, 0, 0x4E2, 0, "Mem +0 < 000004E2\twhat it does"},
        WriteCase{"IoErrorPrefix", true, 3, 0x80, 0x1F, "Error 1F on I/O +3 < 80\twhat it does"},
        WriteCase{"MemFailPrefix", false, 0x64, 1250, 0xAA55,
                  "FAIL: Mem +64 < 000004E2\twhat it does"},
        WriteCase{"MemErrorHighBit", false, 0x60, 0xB, 0x8000,
                  "Error 8000 on Mem +60 < 0000000B\twhat it does"}),
    rowName<WriteCase>);

// A write whose space cannot be selected would land in the space the card
// had before; it must not be made, and its line must say why.
struct MappingCase {
    const char* name;
    bool io;
    // The driver's answer to the selection of the space; the write itself is never reached.
    uint16_t mappingStatus;
    const char* line;
};

std::ostream& operator<<(std::ostream& os, const MappingCase& c) {
    return os << c.name;
}

class FailedMappingTest : public OstrineLoggedWriter,
                          public testing::WithParamInterface<MappingCase> {};

TEST_P(FailedMappingTest, SkipsTheWriteAndLogsTheMappingStatus) {
    const MappingCase& c = GetParam();
    // The script holds one status for each space, indexed 0 for memory and 1 for I/O, so only the
    // space under test fails.
    fake::script().mappingStatus[c.io] = c.mappingStatus;
    if (c.io) {
        writer.writeIoByte(0, 3, 0x80, "All ports output");
    } else {
        writer.writeMemoryDword(0, 0x60, 0xB, "Enable");
    }
    // The selection is the only call. The line still describes the intended write, with the status
    // of the selection as its prefix.
    const std::vector<Call> expected{{Fn::RelChangeMapping, 0, 0, c.io ? 1u : 0u, c.mappingStatus}};
    EXPECT_EQ(fake::calls(), expected);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_TRUE(writer.hasFailed());
}

INSTANTIATE_TEST_SUITE_P(
    Ostrine, FailedMappingTest,
    testing::Values(MappingCase{"IoError", true, 0x12, "Error 12 on I/O +3 < 80\tAll ports output"},
                    MappingCase{"MemFail", false, 0xAA55, "FAIL: Mem +60 < 0000000B\tEnable"}),
    rowName<MappingCase>);

TEST_F(OstrineLoggedWriter, FailureStaysUntilCleared) {
    // Only the write at offset 0x64 fails; the one at 0x68 succeeds and must not hide the earlier
    // failure.
    fake::script().writeStatusAt[0x64] = 0x1F;
    writer.writeMemoryDword(0, 0x64, 1, "fails");
    writer.writeMemoryDword(0, 0x68, 2, "succeeds");
    EXPECT_TRUE(writer.hasFailed());
    writer.clearFailure();
    EXPECT_FALSE(writer.hasFailed());
    // A successful write after clearing leaves the flag clear, so the old failure does not come
    // back.
    writer.writeMemoryDword(0, 0x68, 2, "succeeds");
    EXPECT_FALSE(writer.hasFailed());
}

// Text that belongs to no write gets no prefix and no line end, and an empty line is passed on
// too. The driver is not called.
TEST_F(OstrineLoggedWriter, LogLineIsPassedOnVerbatim) {
    writer.logLine("Card[0]");
    writer.logLine("");
    EXPECT_EQ(lines, (std::vector<std::string>{"Card[0]", ""}));
    EXPECT_TRUE(fake::calls().empty());
}

} // namespace
