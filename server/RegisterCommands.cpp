#include "server/CardCommands.h"

#include "card/CardRegisters.h"
#include "card/RegisterAccess.h"
#include "core/TextFormat.h"
#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/ScpiSession.h"

namespace brenlow::server {

namespace {

// Each register space spans 64 KiB.
constexpr int64_t kRegisterSpaceSize = 0x10000;

struct RegisterAddress {
    uint16_t offset = 0;
    int width = 32;
};

// The offset and the width (8, 16 or 32, at widthIndex when given), or
// nothing with -222 queued when the access would reach past the space.
std::optional<RegisterAddress> registerAddress(CommandCall& call, std::size_t widthIndex) {
    const auto offset = call.integer(0, 0, kRegisterSpaceSize - 1);
    if (!offset) {
        return std::nullopt;
    }
    RegisterAddress address;
    address.offset = static_cast<uint16_t>(*offset);
    if (call.hasParameter(widthIndex)) {
        const auto width = call.integer(widthIndex, 8, 32);
        if (!width) {
            return std::nullopt;
        }
        if (*width != 8 && *width != 16 && *width != 32) {
            call.fail(scpiError::kDataOutOfRange,
                      "width " + std::to_string(*width) + " is not 8, 16 or 32");
            return std::nullopt;
        }
        address.width = static_cast<int>(*width);
    }
    if (*offset + address.width / 8 > kRegisterSpaceSize) {
        call.fail(scpiError::kDataOutOfRange, std::to_string(address.width) + " bits at " +
                                                  std::to_string(*offset) +
                                                  " reach past the register space");
        return std::nullopt;
    }
    return address;
}

// Measurements read whichever space the card has selected, so an access in
// the I/O space selects the memory space again for the sessions after it.
void restoreMemorySpace(CommandCall& call, uint8_t space) {
    if (space != kIoSpace) {
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    const uint16_t status = selectRegisterSpace(instrument.card(), kMemorySpace);
    if (status != 0) {
        instrument.log(call.session.peer(),
                       "selecting the memory space again answered status " + hexText(status, 4));
    }
}

void readRegisterIn(CommandCall& call, uint8_t space) {
    const auto address = registerAddress(call, 1);
    if (!address) {
        return;
    }
    const int32_t card = cardSession(call).instrument().card();
    const uint16_t selection = selectRegisterSpace(card, space);
    if (selection != 0) {
        call.fail(scpiError::kHardwareError, "selecting the space answered status " +
                                                 hexText(selection, 4) + "; nothing was read");
        return;
    }
    uint32_t value = readSelectedRegister(card, address->offset, address->width);
    // The driver's 8-bit read answers 16 bits.
    if (address->width < 32) {
        value &= (1u << address->width) - 1u;
    }
    restoreMemorySpace(call, space);
    call.answer(std::to_string(value));
}

void writeRegisterIn(CommandCall& call, uint8_t space) {
    const auto address = registerAddress(call, 2);
    if (!address) {
        return;
    }
    const int64_t maximum = (int64_t{1} << address->width) - 1;
    const auto value = call.integer(1, 0, maximum);
    if (!value) {
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    const auto written = static_cast<uint32_t>(*value);
    const uint16_t status =
        writeRegister(instrument.card(), space, address->offset, written, address->width);
    instrument.log(call.session.peer(), logAccessText(space, AccessDirection::Write, address->width,
                                                      address->offset, written, status));
    restoreMemorySpace(call, space);
    if (status != 0) {
        call.fail(scpiError::kHardwareError, "the write answered status " + hexText(status, 4));
    }
}

void readMemory(CommandCall& call) {
    readRegisterIn(call, kMemorySpace);
}
void readIo(CommandCall& call) {
    readRegisterIn(call, kIoSpace);
}
void writeMemory(CommandCall& call) {
    writeRegisterIn(call, kMemorySpace);
}
void writeIo(CommandCall& call) {
    writeRegisterIn(call, kIoSpace);
}

// Offsets, values and widths are exact integers (decimal, #H, #Q or #B): a
// rounded offset would reach another register than the one meant.
constexpr CommandRow kCommands[] = {
    {"DIAGnostic:REGister:MEMory?", 1, 2, false, readMemory},
    {"DIAGnostic:REGister:IO?", 1, 2, false, readIo},
    {"DIAGnostic:REGister:MEMory", 2, 3, true, writeMemory},
    {"DIAGnostic:REGister:IO", 2, 3, true, writeIo},
};

} // namespace

std::span<const CommandRow> registerCommands() {
    return kCommands;
}

} // namespace brenlow::server
