// brenlow pulse: the writes Ostrine makes at its start, every option at its
// extremes, and a write that fails.
#include "tests/cli/CommandLineFixture.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli_tests {
namespace {

// Five writes, each after its own selection of a space: 1 for I/O, 0 for memory. The enabling
// write at 0x60 comes last, when period and count are set. failingStatus is the answer to the
// period write alone, and the later writes are expected all the same.
std::vector<Call> pulseWrites(uint32_t advanced, uint32_t period, uint32_t count, uint32_t enable,
                              uint32_t failingStatus = 0) {
    return {{Fn::RelChangeMapping, 0, 0, 1, 0}, {Fn::RelOutPortB, 0, 3, 0x80, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, advanced, 0, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x64, period, failingStatus},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x68, count, 0},
            {Fn::RelChangeMapping, 0, 0, 0, 0}, {Fn::RelOutPortL, 0, 0x60, enable, 0}};
}

INSTANTIATE_TEST_SUITE_P(
    Pulse, BrenlowCommandLine,
    testing::Values(
        CommandCase{"StartingSettingsAsOstrine",
                    {"pulse"},
                    nullptr,
                    "Card[0]\n"
                    "I/O +3 < 80\tAll ports output\n"
                    "Mem +1500 < 00000000\tTurn off all advanced features\n"
                    "Mem +64 < 000004E2\tMCS Frequency 100 kHz\n"
                    "Mem +68 < 00000000\tMCS Count 0\n"
                    "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5\n"
                    "Generated 3 pulses, 1250/0, on pin C4 & C5\n",
                    "",
                    0,
                    concat({{kCount}, pulseWrites(0x1500, 1250, 0, 0xB)})},
        CommandCase{
            "OtherPinsEveryBitAndExtremes",
            {"--card", "1", "pulse", "--pins", "C6C7", "--period", "65535", "--count", "-32767",
             "--pulses", "65535", "--direction", "--ctrl", "--select"},
            nullptr,
            "Card[1]\n"
            "I/O +3 < 80\tAll ports output\n"
            "Mem +1700 < 00000000\tTurn off all advanced features\n"
            "Mem +64 < 0000FFFF\tMCS Frequency 1.90737773708705 kHz\n"
            "Mem +68 < FFFF8001\tMCS Count -32767\n"
            "Mem +60 < 0000007C\tEnable MotorControl outputs on bits C6 & C7\n"
            "Generated 65535 pulses, 65535/-32767, on pin C6 & C7\n",
            "",
            0,
            [] {
                auto calls = concat({{kCount}, pulseWrites(0x1700, 0xFFFF, 0xFFFF8001, 0x7C)});
                // The call at index 0 is the count, which keeps card 0; the ten calls after it
                // must name card 1, while pulseWrites builds them for card 0.
                for (size_t i = 1; i < calls.size(); ++i) {
                    calls[i].card = 1;
                }
                return calls;
            }()},
        CommandCase{"FailedWriteFails",
                    {"pulse"},
                    [] { fake::script().writeStatusAt[0x64] = 0xAA55; },
                    "Card[0]\n"
                    "I/O +3 < 80\tAll ports output\n"
                    "Mem +1500 < 00000000\tTurn off all advanced features\n"
                    "FAIL: Mem +64 < 000004E2\tMCS Frequency 100 kHz\n"
                    "Mem +68 < 00000000\tMCS Count 0\n"
                    "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5\n"
                    "Failed to generate 3 pulses, 1250/0, on pin C4 & C5\n",
                    "",
                    1,
                    concat({{kCount}, pulseWrites(0x1500, 1250, 0, 0xB, 0xAA55)})}),
    rowName<CommandCase>);

} // namespace
} // namespace cli_tests
