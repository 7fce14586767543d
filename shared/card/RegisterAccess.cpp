#include "card/RegisterAccess.h"

#include "card/CardRegisters.h"
#include "core/TextFormat.h"
#include "kestly/kestly.h"

#include <stdexcept>

namespace brenlow {

namespace {

void checkWidth(int width) {
    if (width != 8 && width != 16 && width != 32) {
        throw std::invalid_argument("register access width must be 8, 16 or 32 bits, not " +
                                    std::to_string(width));
    }
}

} // namespace

std::string logAccessText(uint8_t space, AccessDirection direction, int width, uint16_t offset,
                          uint32_t value, uint16_t status) {
    if (width < 32) {
        value &= (1u << width) - 1u;
    }
    std::string line = space == kIoSpace ? "I/O +" : "Mem +";
    line += hexText(offset, 1);
    line += direction == AccessDirection::Read ? " > " : " < ";
    line += hexText(value, width / 4);
    line += " Status: ";
    line += hexText(status, 4);
    return line;
}

uint16_t selectRegisterSpace(int32_t card, uint8_t space) {
    return RelChangeMapping(card, space == kIoSpace);
}

uint32_t readSelectedRegister(int32_t card, uint16_t offset, int width) {
    checkWidth(width);
    switch (width) {
    case 8:
        return RelInPortB(card, offset);
    case 16:
        return RelInPort(card, offset);
    default:
        return RelInPortL(card, offset);
    }
}

uint16_t writeSelectedRegister(int32_t card, uint16_t offset, uint32_t value, int width) {
    checkWidth(width);
    switch (width) {
    case 8:
        return RelOutPortB(card, offset, static_cast<uint8_t>(value));
    case 16:
        return RelOutPort(card, offset, static_cast<uint16_t>(value));
    default:
        return RelOutPortL(card, offset, value);
    }
}

RegisterRead readRegister(int32_t card, uint8_t space, uint16_t offset, int width) {
    checkWidth(width);
    RegisterRead read;
    read.status = selectRegisterSpace(card, space);
    read.value = readSelectedRegister(card, offset, width);
    return read;
}

uint16_t writeRegister(int32_t card, uint8_t space, uint16_t offset, uint32_t value, int width) {
    checkWidth(width);
    const uint16_t selection = selectRegisterSpace(card, space);
    if (selection != 0) {
        return selection;
    }
    return writeSelectedRegister(card, offset, value, width);
}

} // namespace brenlow
