/*
 * Reads and writes single card registers and formats such an access as a log line. Both accesses
 * check the width before touching the card, then select the memory space, then pick the driver
 * call for the width. They treat the selection's status differently: a write stops on a nonzero
 * one and returns it, while a read goes on and returns it beside the value.
 */
#include "RegisterAccess.h"

#include "CardRegisters.h"
#include "TextFormat.h"
#include "kestly.h"

#include <stdexcept>

namespace vantrel {

namespace {

void checkWidth(int width) {
    if (width != 8 && width != 16 && width != 32) {
        throw std::invalid_argument("register access width must be 8, 16 or 32 bits, not " +
                                    std::to_string(width));
    }
}

uint16_t selectMemorySpace(int32_t card) {
    return RelChangeMapping(card, brenlow::kMemorySpace != 0);
}

} // namespace

std::string logAccessText(AccessDirection direction, int width, uint16_t offset, uint32_t value,
                          uint16_t status) {
    if (width < 32) {
        // Drops bits beyond the width, so 0x1FF at 8 bits is logged as 0xFF. Width 32 is kept out
        // because shifting a 32-bit value by 32 is undefined.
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

RegisterRead readRegister(int32_t card, uint16_t offset, int width) {
    checkWidth(width);
    RegisterRead read;
    read.status = selectMemorySpace(card);
    switch (width) {
    case 8:
        read.value = RelInPortB(card, offset);
        break;
    case 16:
        read.value = RelInPort(card, offset);
        break;
    // Only 32 gets here, as checkWidth() has thrown for the rest.
    default:
        read.value = RelInPortL(card, offset);
        break;
    }
    return read;
}

uint16_t writeRegister(int32_t card, uint16_t offset, uint32_t value, int width) {
    checkWidth(width);
    const uint16_t selection = selectMemorySpace(card);
    if (selection != 0) {
        return selection;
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

} // namespace vantrel
