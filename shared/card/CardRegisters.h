// The Brenlow card's registers that the tools read and write: every offset,
// bit and unit of the card that the code relies on, named once.
#pragma once

#include <cstdint>

namespace brenlow {

// The driver's register space selector (second argument of RelChangeMapping).
inline constexpr uint8_t kMemorySpace = 0;
inline constexpr uint8_t kIoSpace = 1;

// --- Line measurements (memory space, read only) ---------------------------

// 24 digital lines, 8 per port: A = lines 0-7, B = 8-15, C = 16-23.
inline constexpr int kLineCount = 24;
inline constexpr int kLinesPerPort = 8;

// Line n's measurement block starts at (n + 1) * 0x100: line 0 at 0x100,
// line 23 at 0x1800.
constexpr uint16_t lineBlockBase(int line) {
    return static_cast<uint16_t>((line + 1) * 0x100);
}

// Registers inside a measurement block, as offsets from its base.
namespace lineRegister {
// 32 bits: period count P, in ticks of the card's clock (kClockHz).
inline constexpr uint16_t kPeriod = 0x1C;
// 16 bits: low and high pulse counts L and H, in kPulseStepMicroseconds.
inline constexpr uint16_t kLowPulse = 0x20;
inline constexpr uint16_t kHighPulse = 0x24;
// 16 bits each: duty counts A (low share) and B (high share) of one period.
inline constexpr uint16_t kDutyLow = 0x30;
inline constexpr uint16_t kDutyHigh = 0x34;
} // namespace lineRegister

// The card's clock, 125 MHz: a tick is 8 ns. The line measurements' period
// count and the motor-control period register both count its ticks.
inline constexpr uint32_t kClockHz = 125'000'000;
// The pulse counts' step: a pulse count C is C * 8 us.
inline constexpr uint32_t kPulseStepMicroseconds = 8;

// --- Ports (I/O-port space) -------------------------------------------------

// Port configuration byte; kAllPortsOutput drives every port.
inline constexpr uint16_t kPortConfiguration = 3;
inline constexpr uint8_t kAllPortsOutput = 0x80;

// --- Motor-control pulse output (memory space) ------------------------------

// The enable word selects the output pin pair and its options; the period
// register counts ticks of the card's clock; the count is signed.
inline constexpr uint16_t kMotorControlEnable = 0x60;
inline constexpr uint16_t kMotorControlPeriod = 0x64;
inline constexpr uint16_t kMotorControlCount = 0x68;

// Output pin pairs, as numbered in the tools' pin lists: lines 20 and 21
// (C4 & C5) or 22 and 23 (C6 & C7).
enum class PinPair { C4C5 = 0, C6C7 = 1 };
inline constexpr int kPinPairCount = 2;

constexpr int firstLineOf(PinPair pair) {
    return 20 + 2 * static_cast<int>(pair);
}

// Enable word: the pin pair's code in the low bits, then the option bits.
// An enable word whose low bits hold no pair's code drives no output (0
// switches the output off).
constexpr uint32_t pinPairCode(PinPair pair) {
    return 0x0B + static_cast<uint32_t>(pair); // 0x0B for C4 & C5, 0x0C for C6 & C7
}
inline constexpr uint32_t kEnablePinPairBits = 0x0F;
inline constexpr uint32_t kEnableOff = 0;
inline constexpr uint32_t kEnableSelect = 0x10;
inline constexpr uint32_t kEnableCtrl = 0x20;
inline constexpr uint32_t kEnableDirection = 0x40;

// Each pin pair has an advanced-features register (0x1500 for C4 & C5,
// 0x1700 for C6 & C7); writing 0 switches its advanced features off.
constexpr uint16_t advancedFeaturesRegister(PinPair pair) {
    return static_cast<uint16_t>((2 * static_cast<int>(pair) + 0x15) * 0x100);
}

} // namespace brenlow
