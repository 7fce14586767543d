// `brenlow read` and `brenlow write`: one register access, printed as the
// measurement tool's console logs it.
#pragma once

#include "card/CardRegisters.h"
#include "card/RegisterAccess.h"
#include "cli/logic/Command.h"

#include <cstdint>

namespace brenlow::cli {

struct RegisterOptions {
    AccessDirection direction = AccessDirection::Read;
    // kMemorySpace or kIoSpace.
    uint8_t space = kMemorySpace;
    uint16_t offset = 0;
    // For a write; fits the width.
    uint32_t value = 0;
    int width = 32;
    // For a write: read the register back and compare.
    bool verify = false;
};

CommandSetup setupReadCommand(CLI::App& app);
CommandSetup setupWriteCommand(CLI::App& app);

// Selects the register space on the context's card once it exists, then
// reads or writes. A failed selection means no access at all: the access
// would land in whatever space was selected before. The line shows the
// selection's status then, and for a read the value 0.
int runRegisterCommand(const RegisterOptions& options, const CommandContext& context);

} // namespace brenlow::cli
