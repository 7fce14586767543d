// brenlow read and write: each width and space, the end of the space, a
// failed selection or write, and verifying by reading back.
#include "tests/cli/CommandLineFixture.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

namespace cli_tests {
namespace {

// The width picks the driver call: RelInPortB and RelOutPortB for 8 bits, RelInPort and RelOutPort
// for 16, RelInPortL and RelOutPortL for 32. One selection comes before it, 1 for I/O and 0 for
// memory, and if that fails neither a read nor a write follows. An access must end by FFFF: 16
// bits at FFFF would need a byte at 10000, and so would 32 bits at FFFD, while FFFC is the last
// place for 32. Those past the end are refused with status 2 before any driver call, even the
// count.
INSTANTIATE_TEST_SUITE_P(
    Registers, BrenlowCommandLine,
    testing::Values(
        CommandCase{
            "Read16BitsOfMemory",
            {"read", "mem", "40", "--width", "16"},
            [] {
                // The offset argument is hexadecimal even without a prefix, so 40 means 0x40 here.
                // The last field of the expected read is the value scripted here.
                fake::script().reads = {{0x40, 0x1234}};
            },
            "Mem +40 > 1234 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelInPort, 0, 0x40, 0, 0x1234}}},
        CommandCase{"Read8BitsOfIoWithDollar",
                    {"read", "io", "$3", "--width", "8"},
                    [] {
                        // The $ is only a prefix for hexadecimal, as 0x is in other cases. The
                        // output has two digits for 8 bits, four for 16 and eight for 32, so the
                        // width shows in it.
                        fake::script().reads = {{3, 0x80}};
                    },
                    "I/O +3 > 80 Status: 0000\n",
                    "",
                    0,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelInPortB, 0, 3, 0, 0x80}}},
        CommandCase{"Read32BitsByDefault",
                    {"read", "mem", "0xFFFC"},
                    [] {
                        // Four bytes from FFFC end exactly at FFFF, so this read is allowed. With
                        // all 32 bits set the value must come out as FFFFFFFF and not as a
                        // negative number.
                        fake::script().reads = {{0xFFFC, 0xFFFFFFFF}};
                    },
                    "Mem +FFFC > FFFFFFFF Status: 0000\n",
                    "",
                    0,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelInPortL, 0, 0xFFFC, 0, 0xFFFFFFFF}}},
        CommandCase{
            "LastByteOfTheSpace",
            {"read", "io", "FFFF", "--width", "8"},
            nullptr,
            "I/O +FFFF > 00 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelInPortB, 0, 0xFFFF, 0, 0}}},
        CommandCase{"SixteenBitsPastTheEnd",
                    {"read", "mem", "FFFF", "--width", "16"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFF' leaves no room for 16 bits before the end of the space at FFFF",
                    2,
                    {}},
        CommandCase{"ThirtyTwoBitsPastTheEnd",
                    {"read", "mem", "FFFD"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFD' leaves no room for 32 bits",
                    2,
                    {}},
        CommandCase{"WritePastTheEnd",
                    {"write", "io", "FFFE", "12345678"},
                    nullptr,
                    "",
                    "OFFSET: 'FFFE' leaves no room for 32 bits",
                    2,
                    {}},
        CommandCase{"FailedSelectionMeansNoRead",
                    {"read", "io", "3"},
                    [] { fake::script().mappingStatus[true] = 0x12; },
                    "I/O +3 > 00000000 Status: 0012\n",
                    "selecting the I/O space answered status 0012; nothing was read",
                    1,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0x12}}},
        CommandCase{
            "Write16BitsOfMemory",
            {"write", "mem", "0x40", "1234", "--width", "16"},
            nullptr,
            "Mem +40 < 1234 Status: 0000\n",
            "",
            0,
            {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPort, 0, 0x40, 0x1234, 0}}},
        CommandCase{"FailedSelectionMeansNoWrite",
                    {"write", "mem", "40", "AB", "--width", "8"},
                    [] { fake::script().mappingStatus[false] = 0xAA55; },
                    "Mem +40 < AB Status: AA55\n",
                    "selecting the memory space answered status AA55; nothing was written",
                    1,
                    {kCount, {Fn::RelChangeMapping, 0, 0, 0, 0xAA55}}},
        CommandCase{
            "FailingWriteStatusFails",
            {"write", "io", "3", "80", "--width", "8"},
            [] { fake::script().writeStatus = 0x1F; },
            "I/O +3 < 80 Status: 001F\n",
            "the write answered status 001F",
            1,
            {kCount, {Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelOutPortB, 0, 3, 0x80, 0x1F}}},
        CommandCase{"VerifyReadsBack",
                    {"write", "mem", "60", "$B", "--verify"},
                    [] {
                        // One selection serves both the write and the read back, so the expected
                        // calls hold a single RelChangeMapping. The value read equals the $B
                        // written, and the status is 0.
                        fake::script().reads = {{0x60, 0xB}};
                    },
                    "Mem +60 < 0000000B Status: 0000\nMem +60 > 0000000B Status: 0000\n",
                    "",
                    0,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelOutPortL, 0, 0x60, 0xB, 0},
                     {Fn::RelInPortL, 0, 0x60, 0, 0xB}}},
        CommandCase{"VerifyDifferenceFails",
                    {"write", "mem", "60", "1234", "--width", "16", "--verify"},
                    [] {
                        // The fake driver answers 0x1200 whatever was written, so the read back
                        // differs from 1234. Both driver calls succeed, with status 0000 in each
                        // line; it is the comparison that makes the command end with 1.
                        fake::script().reads = {{0x60, 0x1200}};
                    },
                    "Mem +60 < 1234 Status: 0000\nMem +60 > 1200 Status: 0000\n",
                    "verify: wrote 1234, read back 1200",
                    1,
                    {kCount,
                     {Fn::RelChangeMapping, 0, 0, 0, 0},
                     {Fn::RelOutPort, 0, 0x60, 0x1234, 0},
                     {Fn::RelInPort, 0, 0x60, 0, 0x1200}}}),
    rowName<CommandCase>);

} // namespace
} // namespace cli_tests
