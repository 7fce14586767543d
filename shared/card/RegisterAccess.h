// Register reads and writes of 8, 16 or 32 bits in one of the card's register
// spaces, and the text of one access log line. Statuses stay numbers here;
// the callers log them.
#pragma once

#include <cstdint>
#include <string>

namespace brenlow {

enum class AccessDirection { Read, Write };

// The space's name ("Mem" or "I/O"), " +" and the offset (at least 1 hex
// digit), " > " for a read or " < " for a write, the value cut to `width`
// bits (at least width / 4 hex digits), " Status: " and the status in 4 hex
// digits: "Mem +40 > 1234 Status: 0000".
std::string logAccessText(uint8_t space, AccessDirection direction, int width, uint16_t offset,
                          uint32_t value, uint16_t status);

// Selects a register space, kMemorySpace or kIoSpace, and
// returns the driver's status.
uint16_t selectRegisterSpace(int32_t card, uint8_t space);

// Reads or writes `width` bits (8, 16 or 32) at offset in whichever space
// the card has selected: one driver call. A read's value is what the driver
// returns, zero-extended to 32 bits; a write writes the low `width` bits of
// value and returns the write's status. Any other width throws
// std::invalid_argument before any card call.
uint32_t readSelectedRegister(int32_t card, uint16_t offset, int width);
uint16_t writeSelectedRegister(int32_t card, uint16_t offset, uint32_t value, int width);

struct RegisterRead {
    // Zero-extended to 32 bits.
    uint32_t value = 0;
    // Status of selecting the space; the read is made whatever it is.
    uint16_t status = 0;
};

// Selects space, then reads `width` bits (8, 16 or 32) at offset. Any other
// width throws std::invalid_argument before any card call.
RegisterRead readRegister(int32_t card, uint8_t space, uint16_t offset, int width);

// Selects space; when that fails, makes no write (the space the write would
// land in is unknown) and returns the selection's status. Otherwise writes
// the low `width` bits of value (8, 16 or 32) and returns the write's own
// status, so that a failed write is never logged as "Status: 0000". Any
// other width throws std::invalid_argument before any card call.
uint16_t writeRegister(int32_t card, uint8_t space, uint16_t offset, uint32_t value, int width);

} // namespace brenlow
