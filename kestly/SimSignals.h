// The simulated signals on the card's 24 lines and the measurement block each
// one produces in the memory space, as Vantrel reads it.
//
// A signal is described as a bench engineer would: its period and its high
// time. The card derives its counts from that with two clocks: the period and
// the duty counts run at 125 MHz (8 ns ticks), the low and high pulse counts
// at 125 kHz (8 µs ticks). So a fast line shows pulses of 0µs, below the pulse
// counters' resolution, and a slow one saturates them at 524ms.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

// The driver keeps its own copy of the card's register map on purpose (the
// tools name theirs in shared/card/CardRegisters.h): a slip on either side
// then shows as a wrong reading instead of agreeing with itself.
inline constexpr int kLineCount = 24;

// Offsets inside a line's measurement block.
inline constexpr uint32_t kPeriodOffset = 0x1C;   // 32 bits
inline constexpr uint32_t kLowOffset = 0x20;      // 16 bits
inline constexpr uint32_t kHighOffset = 0x24;     // 16 bits
inline constexpr uint32_t kDutyLowOffset = 0x30;  // 16 bits, duty count A
inline constexpr uint32_t kDutyHighOffset = 0x34; // 16 bits, duty count B

// The counters' ticks, in nanoseconds.
inline constexpr uint64_t kPeriodTickNs = 8;   // P, A and B
inline constexpr uint64_t kPulseTickNs = 8000; // L and H
inline constexpr uint64_t kNs = 1;
inline constexpr uint64_t kUs = 1000 * kNs;
inline constexpr uint64_t kMs = 1000 * kUs;
inline constexpr uint64_t kS = 1000 * kMs;

// Memory-space offset of line n's measurement block: line 0 at 0x100, line 23
// at 0x1800.
constexpr uint32_t blockBase(int line) {
    return static_cast<uint32_t>(line + 1) * 0x100;
}

// One line's signal, in nanoseconds.
struct LineSignal {
    uint64_t periodNs; // 0: the line does not toggle
    uint64_t highNs;   // time high per period; on a line that does not toggle,
                       // 0 means held low and anything else held high
};

// A signal of the given period that is high for `percent` of it.
constexpr LineSignal withDuty(uint64_t periodNs, uint64_t percent) {
    return {periodNs, periodNs * percent / 100};
}

// The counts the card keeps for one line.
struct MeasurementBlock {
    uint32_t period;   // P
    uint16_t low;      // L
    uint16_t high;     // H
    uint16_t dutyLow;  // A
    uint16_t dutyHigh; // B

    bool operator==(const MeasurementBlock&) const = default;
};

// The signals of lines 0 .. 23 (of card 0; see initCard).
extern const std::array<LineSignal, kLineCount> kLineSignals;

// What the card measures on a signal. Every counter counts whole ticks:
//  - P = period / 8 ns, stopping at 0xFFFFFFFF (32-bit counter);
//  - L, H = low and high time / 8 µs, stopping at 0xFFFF (16-bit counters);
//  - A, B = low and high time / 8 ns, both shifted right by the least amount
//    that brings the period / 8 ns into 16 bits, so that their ratio stays
//    the duty cycle where L and H have saturated or read 0.
// A high time longer than the period is all of it. A line that does not
// toggle has P = L = H = 0 and A, B = 0xFFFF, 0 when held low, 0, 0xFFFF when
// held high.
MeasurementBlock measure(LineSignal signal);

} // namespace sim
