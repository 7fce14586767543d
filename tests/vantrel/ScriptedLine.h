// Scripts the five measurement registers of line 9, whose block starts at
// 0xA00, on the fake driver.
#pragma once

#include "FakeKestly.h"

#include <cstdint>

inline constexpr uint32_t Line9 = 0xA00;

inline void ScriptLine9(uint16_t a, uint16_t b, uint32_t period, uint16_t low, uint16_t high) {
    fake::script().reads = {{Line9 + 0x30, a},
                            {Line9 + 0x34, b},
                            {Line9 + 0x1C, period},
                            {Line9 + 0x20, low},
                            {Line9 + 0x24, high}};
}
