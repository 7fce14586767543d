// The simulated Brenlow card: the state of one card as a plain struct and the
// register accesses on it, as plain C++ that the driver entry points
// (SimDriver.cpp) and the tests call.
//
// A card has two register spaces, memory and I/O port, each 64 KiB of
// byte-addressed, little-endian storage (the tools pass 16-bit offsets). What
// is written reads back at every width. At creation the memory space holds
// each line's measurement block, derived from the simulated signal of that
// line (SimSignals.h); everything else reads 0 until written. While the
// motor-control pulse output drives lines 20-23 (SimPulseOutput.h), reads of
// their measurement registers show its signal instead of what they hold.
//
// Several processes may share one card (SharedCard.h), so the spaces are kept
// as 32-bit words and every access that lies inside one word is a single
// atomic operation on it: an aligned 16- or 32-bit register never tears, and
// a byte write never loses a neighbour's concurrent write. An access that
// straddles two words (32 bits at an offset that is not a multiple of 4, 16
// bits at an offset of 3 mod 4) is made word by word and may mix the bytes of
// two writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace sim {

inline constexpr std::size_t kSpaceSize = 0x10000;
inline constexpr std::size_t kSpaceWords = kSpaceSize / 4;
#ifndef KESTLY_SIM_NAME_CAPACITY
// A build may set another, which changes the state file's layout: the tests
// run two such builds side by side.
#define KESTLY_SIM_NAME_CAPACITY 64
#endif
inline constexpr std::size_t kNameCapacity = KESTLY_SIM_NAME_CAPACITY;
inline constexpr int32_t kMaxCards = 16;

// Statuses of the simulated driver besides 0 (written). Both differ from
// 0xAA55, which the tools report as "FAIL: ".
inline constexpr uint16_t kStatusNoCard = 0xE001;     // the card number names no card
inline constexpr uint16_t kStatusOutOfRange = 0xE002; // the access reaches past 0xFFFF

enum class Space : uint8_t { Memory = 0, Io = 1 };

// Everything one card holds. Plain data, fixed size, no pointers, so that it
// can live in memory shared between processes. Which space the port calls
// address is not here: each process selects it for itself.
struct SimCard {
    uint32_t ident;
    char name[kNameCapacity]; // zero-terminated 8-bit text
    uint32_t memory[kSpaceWords];
    uint32_t io[kSpaceWords];
};
static_assert(std::is_trivially_copyable_v<SimCard> && std::is_standard_layout_v<SimCard>);

// Card number `number` as created: name "Brenlow simulated card <number>",
// identification 0x0C60 + number, the measurement blocks of the signal table
// rotated by `number` lines (line n shows signal (n + number) mod 24), so
// that switching cards changes the readings.
void initCard(SimCard& card, int32_t number);

// initCard for a card whose bytes are all zero, such as fresh memory from
// calloc: the zeros are left as they are, so only the pages that the card's
// contents land on are ever written.
void initZeroedCard(SimCard& card, int32_t number);

// The bytes of the memory space whose reads show the motor-control pulse
// output while it drives lines 20-23 (SimPulseOutput.h): from line 20's
// period count to the end of line 23's duty count B.
inline constexpr uint32_t kDrivenBegin = 0x151C;
inline constexpr uint32_t kDrivenEnd = 0x1836;

// Whether an access of `width` bytes at `offset` lies inside one 32-bit word,
// and so is made by one atomic load or store.
constexpr bool inOneWord(uint32_t offset, unsigned width) {
    return offset % 4 + width <= 4;
}

// The `width` bytes at `offset` out of the whole word that holds them.
constexpr uint32_t bytesOfWord(uint32_t word, uint32_t offset, unsigned width) {
    const uint32_t shifted = word >> (8 * (offset % 4));
    return width >= 4 ? shifted : shifted & ((1u << (8 * width)) - 1);
}

// Reads 1, 2 or 4 bytes, little-endian, from the given space; 0 when the
// access reaches past the end of the space.
uint32_t readRegister(const SimCard& card, Space space, uint32_t offset, unsigned width);

// Writes the low `width` bytes of value, little-endian, into the given space.
// Returns 0, or kStatusOutOfRange (nothing written) when the access reaches
// past the end of the space.
uint16_t writeRegister(SimCard& card, Space space, uint32_t offset, unsigned width, uint32_t value);

} // namespace sim
