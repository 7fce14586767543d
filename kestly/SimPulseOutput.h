// The card's motor-control pulse output as its lines show it. Ostrine programs
// the output in the memory space: the enable word at 0x60 selects a pin pair,
// the count at 0x64 sets the period. The selected pair's lines then carry the
// pulse train and the direction level, and their measurement blocks report
// those instead of the lines' own signals.
#pragma once

#include "kestly/SimSignals.h"

#include <cstdint>
#include <optional>

namespace sim {

inline constexpr uint32_t kEnableOffset = 0x60;      // 32 bits, memory space
inline constexpr uint32_t kPeriodCountOffset = 0x64; // 32 bits, ticks of 8 ns

// The enable word: its low four bits select the pin pair, bit 6 is the
// direction level.
inline constexpr uint32_t kPairMask = 0x0F;
inline constexpr uint32_t kPairC4C5 = 0x0B; // pulse on line 20, direction on 21
inline constexpr uint32_t kPairC6C7 = 0x0C; // pulse on line 22, direction on 23
inline constexpr uint32_t kDirectionBit = 0x40;

// The block the pulse output puts on `line` for this enable word and period
// count, or nothing when it does not drive the line (the line then shows its
// own signal). The pulse line carries a 50% square wave of the given period
// (count × 8 ns), measured as any line's signal is: 1250 is 100 KHz with
// halves of 5 µs, below the pulse counters' 8 µs; a period of 0 leaves it without signal
// (held low). The direction line is held high while the direction bit is set
// and held low while it is clear.
std::optional<MeasurementBlock> drivenBlock(uint32_t enable, uint32_t periodCount, int line);

} // namespace sim
