/*
 * Checks how single registers are read and written through the driver, and the log text made for
 * such an access. An access first selects memory or I/O space and then calls the driver function
 * for its width, so the tests compare the fake's whole call list, order included. Reads and writes
 * differ when the selection fails: the read is still made, the write is not. The fake's script
 * sets the values and statuses handed back, and is reset before each fixture test and each table
 * row.
 */
#include "card/RegisterAccess.h"

#include "card/CardRegisters.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using namespace brenlow;
using fake::Call;
using fake::Fn;

struct LogCase {
    const char* name;
    AccessDirection direction;
    int width;
    uint16_t offset;
    uint32_t value;
    uint16_t status;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const LogCase& c) {
    return os << c.name;
}

// The table covers memory space only, since the test passes kMemorySpace for every row; I/O space
// has its own test below.
class LogAccessTextTest : public testing::TestWithParam<LogCase> {};

TEST_P(LogAccessTextTest, Formats) {
    const LogCase& c = GetParam();
    EXPECT_EQ(logAccessText(kMemorySpace, c.direction, c.width, c.offset, c.value, c.status),
              c.expected);
}

TEST(LogAccessTextSpaceTest, TheLineNamesItsSpace) {
    EXPECT_EQ(logAccessText(kIoSpace, AccessDirection::Write, 8, 3, 0x80, 0),
              "I/O +3 < 80 Status: 0000");
    EXPECT_EQ(logAccessText(kIoSpace, AccessDirection::Read, 16, 0x40, 0x1234, 0xAA55),
              "I/O +40 > 1234 Status: AA55");
}

constexpr auto Read = AccessDirection::Read;
constexpr auto Write = AccessDirection::Write;

// The offset is hex without padding, the value is cut and padded to width / 4 digits, and the
// status always has four. At 8 bits 0x1FF becomes FF and 0x5 becomes 05; at 16 bits 0xABCDE
// becomes BCDE. The arrow is > for a read and < for a write.
INSTANTIATE_TEST_SUITE_P(
    Table, LogAccessTextTest,
    testing::Values(
        LogCase{"Read16", Read, 16, 0x40, 0x1234, 0, "Mem +40 > 1234 Status: 0000"},
        LogCase{"Write8CutToByte", Write, 8, 0, 0x1FF, 0, "Mem +0 < FF Status: 0000"},
        LogCase{"Write8PaddedToTwoDigits", Write, 8, 0x2345, 0x5, 0, "Mem +2345 < 05 Status: 0000"},
        LogCase{"Write16CutToWord", Write, 16, 0xFFFF, 0xABCDE, 0, "Mem +FFFF < BCDE Status: 0000"},
        LogCase{"Read32AllOnes", Read, 32, 0, 0xFFFFFFFF, 0, "Mem +0 > FFFFFFFF Status: 0000"},
        LogCase{"Read32PaddedToEightDigits", Read, 32, 0x1C, 0x4E2, 0,
                "Mem +1C > 000004E2 Status: 0000"},
        LogCase{"DistinctFailureStatus", Write, 32, 0x60, 1, 0xAA55,
                "Mem +60 < 00000001 Status: AA55"},
        LogCase{"ErrorStatusPadded", Write, 16, 0x10, 0, 0x1F, "Mem +10 < 0000 Status: 001F"}),
    rowName<LogCase>);

class RegisterAccessTest : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

const Call MapMemory{Fn::RelChangeMapping, 1, 0, 0, 0};

TEST_F(RegisterAccessTest, ReadSelectsItsSpaceThenReadsAtItsWidth) {
    struct Row {
        const char* name;
        uint8_t space;
        int width;
        Fn fn;
    };
    for (const Row row : {Row{"Memory8", brenlow::kMemorySpace, 8, Fn::RelInPortB},
                          Row{"Memory16", brenlow::kMemorySpace, 16, Fn::RelInPort},
                          Row{"Memory32", brenlow::kMemorySpace, 32, Fn::RelInPortL},
                          Row{"Io8", brenlow::kIoSpace, 8, Fn::RelInPortB}}) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        // Wider than 8 bits on purpose: the 8-bit rows expect 0x1AB back unchanged, so the read
        // hands on what the driver returned without cutting it.
        fake::script().reads[0x40] = 0x1AB;

        const RegisterRead read = readRegister(1, row.space, 0x40, row.width);

        EXPECT_EQ(read.value, 0x1ABu);
        EXPECT_EQ(read.status, 0);
        // The comparison gives the selection's value, 1 for I/O space and 0 for memory.
        const Call mapping{Fn::RelChangeMapping, 1, 0, row.space == brenlow::kIoSpace, 0};
        EXPECT_EQ(fake::calls(), (std::vector<Call>{mapping, Call{row.fn, 1, 0x40, 0, 0x1AB}}));
    }
}

TEST_F(RegisterAccessTest, ReadIsMadeEvenWhenMappingFails) {
    fake::script().mappingStatus[false] = 0xAA55;
    fake::script().reads[0x8] = 0xFFFFFFFF;

    const RegisterRead read = readRegister(1, brenlow::kMemorySpace, 0x8, 32);

    EXPECT_EQ(read.value, 0xFFFFFFFFu);
    // The status comes from the failed selection, so a caller must look at it: the value alone,
    // all ones here, does not show that the space was not selected.
    EXPECT_EQ(read.status, 0xAA55);
    ASSERT_EQ(fake::calls().size(), 2u);
    EXPECT_EQ(fake::calls()[1].fn, Fn::RelInPortL);
}

TEST_F(RegisterAccessTest, WriteCutsValueToItsWidthAndReturnsTheWriteStatus) {
    struct Row {
        const char* name;
        uint8_t space;
        int width;
        Fn fn;
        uint32_t written;
    };
    // One value, 0xABCDE, shows the cut at each width: 0xDE at 8 bits, 0xBCDE at 16 and the whole
    // number at 32.
    for (const Row row : {Row{"Memory8", brenlow::kMemorySpace, 8, Fn::RelOutPortB, 0xDE},
                          Row{"Memory16", brenlow::kMemorySpace, 16, Fn::RelOutPort, 0xBCDE},
                          Row{"Memory32", brenlow::kMemorySpace, 32, Fn::RelOutPortL, 0xABCDE},
                          Row{"Io16", brenlow::kIoSpace, 16, Fn::RelOutPort, 0xBCDE}}) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        // A status other than zero proves that the result of the write is passed on, and not that
        // of the selection, which succeeds with 0.
        fake::script().writeStatusAt[0x2345] = 0x1F;

        EXPECT_EQ(writeRegister(1, row.space, 0x2345, 0xABCDE, row.width), 0x1F);

        const Call mapping{Fn::RelChangeMapping, 1, 0, row.space == brenlow::kIoSpace, 0};
        EXPECT_EQ(fake::calls(),
                  (std::vector<Call>{mapping, Call{row.fn, 1, 0x2345, row.written, 0x1F}}));
    }
}

TEST_F(RegisterAccessTest, SuccessfulWriteReturnsZero) {
    EXPECT_EQ(writeRegister(1, brenlow::kMemorySpace, 0, 0x1FF, 8), 0);
    EXPECT_EQ(fake::calls(), (std::vector<Call>{MapMemory, Call{Fn::RelOutPortB, 1, 0, 0xFF, 0}}));
}

TEST_F(RegisterAccessTest, FailedMappingMakesNoWriteAndReturnsItsStatus) {
    for (const uint16_t status : {uint16_t{0xAA55}, uint16_t{0x0005}}) {
        SCOPED_TRACE(status);
        fake::Reset();
        fake::script().mappingStatus[false] = status;

        // Card -1 reaches the driver as it is, so this layer does not check the card number; a
        // caller has to do that.
        EXPECT_EQ(writeRegister(-1, brenlow::kMemorySpace, 0x60, 7, 32), status);

        // The selection is the only call. Writing after it failed could reach the same offset in
        // the other space.
        EXPECT_EQ(fake::calls(), (std::vector<Call>{Call{Fn::RelChangeMapping, -1, 0, 0, status}}));
    }
}

TEST_F(RegisterAccessTest, OtherWidthsAreRefusedBeforeAnyCardCall) {
    // The widths 24, 0, 64 and 1 are each refused by an exception. The empty call list at the end
    // shows that the width is checked before the space is selected.
    EXPECT_THROW(writeRegister(0, brenlow::kMemorySpace, 0, 0, 24), std::invalid_argument);
    EXPECT_THROW(readRegister(0, brenlow::kMemorySpace, 0, 0), std::invalid_argument);
    EXPECT_THROW(writeSelectedRegister(0, 0, 0, 64), std::invalid_argument);
    EXPECT_THROW(readSelectedRegister(0, 0, 1), std::invalid_argument);
    EXPECT_TRUE(fake::calls().empty());
}

} // namespace
