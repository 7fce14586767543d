// The status bits this card sets, as the manual's status model lists them;
// what the registers do with them is StatusRegisters'.
#pragma once

#include <cstdint>

namespace brenlow::server::cardStatus {

// QUEStionable conditions, each kept by the last reading of its functions:
// bit 5 (SCPI's FREQuency) a line had no signal in a frequency or period
// reading; bit 9 a line had no duty cycle in a duty cycle reading.
inline constexpr uint16_t kNoSignal = 1u << 5;
inline constexpr uint16_t kNoDutyCycle = 1u << 9;
// QUEStionable conditions of the limit test, where counters and meters of
// this class keep theirs, each kept by the last reading of every function:
// bit 11 a line under test read below its lower limit, bit 12 above its
// upper one. A line without a reading keeps to neither limit and sets both.
inline constexpr uint16_t kLowerLimitFailed = 1u << 11;
inline constexpr uint16_t kUpperLimitFailed = 1u << 12;
inline constexpr uint16_t kLimitFailed = kLowerLimitFailed | kUpperLimitFailed;
// OPERation condition bit 5 (SCPI's waiting for TRIGger): an INITiate waits
// for *TRG.
inline constexpr uint16_t kWaitingForTrigger = 1u << 5;

} // namespace brenlow::server::cardStatus
