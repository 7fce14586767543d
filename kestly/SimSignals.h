// The simulated signals on the card's 24 lines and the measurement block each
// one produces in the memory space, as Vantrel reads it.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

inline constexpr int kLineCount = 24;

// Offsets inside a line's measurement block.
inline constexpr uint32_t kPeriodOffset = 0x1C;   // 32 bits
inline constexpr uint32_t kLowOffset = 0x20;      // 16 bits
inline constexpr uint32_t kHighOffset = 0x24;     // 16 bits
inline constexpr uint32_t kDutyLowOffset = 0x30;  // 16 bits, duty count A
inline constexpr uint32_t kDutyHighOffset = 0x34; // 16 bits, duty count B

// Memory-space offset of line n's measurement block: line 0 at 0x100, line 23
// at 0x1800.
constexpr uint32_t BlockBase(int line) {
    return static_cast<uint32_t>(line + 1) * 0x100;
}

// One line's signal, in ticks of the card's 125 MHz measurement clock (8 ns):
// the frequency is 125e6 / period Hz and the duty cycle high / period.
struct LineSignal {
    uint32_t period; // 0: the line does not toggle
    uint32_t high;   // ticks high per period; on a line that does not toggle,
                     // 0 means held low and anything else held high
};

// The counts the card keeps for one line.
struct MeasurementBlock {
    uint32_t period;   // P
    uint16_t low;      // L
    uint16_t high;     // H
    uint16_t dutyLow;  // A
    uint16_t dutyHigh; // B

    bool operator==(const MeasurementBlock&) const = default;
};

// The signals of lines 0 .. 23 (of card 0; see InitCard).
extern const std::array<LineSignal, kLineCount> kLineSignals;

// What the card measures on a signal:
//  - P = period;
//  - L, H = the low and high ticks, stopping at 0xFFFF (16-bit counters);
//  - A, B = the low and high ticks of one period, both shifted right by the
//    least amount that brings the period into 16 bits, so their ratio stays
//    the duty cycle where L and H have saturated.
// A line that does not toggle has P = L = H = 0 and A, B = 0xFFFF, 0 when held
// low, 0, 0xFFFF when held high.
MeasurementBlock Measure(LineSignal signal);

} // namespace sim
