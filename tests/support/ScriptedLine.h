// Scripts the five measurement registers of line 9, whose block starts at
// 0xA00, on the fake driver; and the driver calls that reading a line makes.
#pragma once

#include "fake/FakeKestly.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t kLine9Block = 0xA00;

inline void scriptLine9(uint16_t dutyLow, uint16_t dutyHigh, uint32_t period, uint16_t low,
                        uint16_t high) {
    fake::script().reads = {{kLine9Block + 0x30, dutyLow},
                            {kLine9Block + 0x34, dutyHigh},
                            {kLine9Block + 0x1C, period},
                            {kLine9Block + 0x20, low},
                            {kLine9Block + 0x24, high}};
}

// The reads of one line's block at base, in order, with the values answered.
inline std::vector<fake::Call> lineReads(int32_t card, uint32_t base, uint16_t dutyLow,
                                         uint16_t dutyHigh, uint32_t period, uint16_t low,
                                         uint16_t high) {
    using fake::Call;
    using fake::Fn;
    return {Call{Fn::RelInPort, card, base + 0x30, 0, dutyLow},
            Call{Fn::RelInPort, card, base + 0x34, 0, dutyHigh},
            Call{Fn::RelInPortL, card, base + 0x1C, 0, period},
            Call{Fn::RelInPort, card, base + 0x20, 0, low},
            Call{Fn::RelInPort, card, base + 0x24, 0, high}};
}

// Line n reads duty n + 1 / 2n + 1, period (n + 1) * 125 (1 MHz / (n + 1)),
// pulses 10 / 200 counts (80µs, 2ms): every line reads differently.
inline uint32_t lineCount(uint32_t offset) {
    const uint32_t line = (offset >> 8) - 1;
    switch (offset & 0xFF) {
    case 0x30:
        return line + 1;
    case 0x34:
        return 2 * line + 1;
    case 0x1C:
        return (line + 1) * 125;
    case 0x20:
        return 10;
    default:
        return 200;
    }
}
