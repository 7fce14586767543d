// The simulated Brenlow card: the state of one card as a plain struct and the
// register accesses on it, as plain C++ that the driver entry points
// (SimDriver.cpp) and the tests call.
//
// A card has two register spaces, memory and I/O port, each 64 KiB of
// byte-addressed, little-endian storage (the tools pass 16-bit offsets). What
// is written reads back at every width. At creation the memory space holds
// each line's measurement block, derived from the simulated
// signal of that line (SimSignals.h); everything else reads 0 until written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

inline constexpr std::size_t kSpaceSize = 0x10000;
inline constexpr std::size_t kNameCapacity = 64;
inline constexpr int32_t kMaxCards = 16;

// Statuses of the simulated driver besides 0 (written). Both differ from
// 0xAA55, which the tools report as "FAIL: ".
inline constexpr uint16_t kStatusNoCard = 0xE001;     // the card number names no card
inline constexpr uint16_t kStatusOutOfRange = 0xE002; // the access reaches past 0xFFFF

enum class Space : uint8_t { Memory = 0, Io = 1 };

// Everything one card holds. Plain data, fixed size, no pointers, so that the
// cards can later live in memory shared between processes.
struct SimCard {
    uint32_t ident;
    char name[kNameCapacity]; // zero-terminated 8-bit text
    Space space;              // the space the port calls address
    uint8_t memory[kSpaceSize];
    uint8_t io[kSpaceSize];
};

// Card number `number` as created: name "Brenlow simulated card <number>",
// identification 0x0C60 + number, memory space current, the measurement blocks
// of the signal table rotated by `number` lines (line n shows signal
// (n + number) mod 24), so that switching cards changes the readings.
void InitCard(SimCard& card, int32_t number);

// Reads 1, 2 or 4 bytes, little-endian, from the card's current space; 0 when
// the access reaches past the end of the space.
uint32_t ReadRegister(const SimCard& card, uint32_t offset, unsigned width);

// Writes the low `width` bytes of value, little-endian, into the current
// space. Returns 0, or kStatusOutOfRange (nothing written) when the access
// reaches past the end of the space.
uint16_t WriteRegister(SimCard& card, uint32_t offset, unsigned width, uint32_t value);

} // namespace sim
