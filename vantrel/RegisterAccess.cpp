/*
 * Performs single register accesses of 8, 16 or 32 bits and words their log line. Reads and writes
 * take the same path: check the width, select the memory space, then make the transfer that fits
 * the width.
 */
#include "RegisterAccess.h"

#include "TextFormat.h"
#include "kestly.h"

#include <stdexcept>

namespace {

constexpr bool MemorySpace = false;

// Called before any card access, so the default branch of both switches can only mean 32 bits.
void CheckWidth(int width) {
    if (width != 8 && width != 16 && width != 32) {
        throw std::invalid_argument("register access width must be 8, 16 or 32 bits, not " +
                                    std::to_string(width));
    }
}

} // namespace

std::string LogAccessText(AccessDirection direction, int width, uint16_t offset, uint32_t value,
                          uint16_t status) {
    // Shows only the bits the access carries: 0x1234 at width 8 becomes 34. Width 32 is left out
    // because shifting a 32-bit value by 32 is undefined.
    if (width < 32) {
        value &= (1u << width) - 1u;
    }
    std::string line = "Mem +";
    line += brenlow::hexText(offset, 1);
    line += direction == AccessDirection::Read ? " > " : " < ";
    line += brenlow::hexText(value, width / 4);
    line += " Status: ";
    line += brenlow::hexText(status, 4);
    return line;
}

RegisterRead ReadRegister(int32_t card, uint16_t offset, int width) {
    CheckWidth(width);
    RegisterRead read;
    read.status = RelChangeMapping(card, MemorySpace);
    switch (width) {
    case 8:
        read.value = RelInPortB(card, offset);
        break;
    case 16:
        read.value = RelInPort(card, offset);
        break;
    default:
        read.value = RelInPortL(card, offset);
        break;
    }
    return read;
}

uint16_t WriteRegister(int32_t card, uint16_t offset, uint32_t value, int width) {
    CheckWidth(width);
    const uint16_t mapping = RelChangeMapping(card, MemorySpace);
    // A failed selection ends here with its status, so nothing is written to whichever space was
    // active.
    if (mapping != 0) {
        return mapping;
    }
    switch (width) {
    case 8:
        return RelOutPortB(card, offset, static_cast<uint8_t>(value));
    case 16:
        return RelOutPort(card, offset, static_cast<uint16_t>(value));
    default:
        return RelOutPortL(card, offset, value);
    }
}
