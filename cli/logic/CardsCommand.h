// `brenlow cards`: the cards as the measurement tool lists them.
#pragma once

#include "cli/logic/Command.h"

namespace brenlow::cli {

struct CardsOptions {
    // A JSON array instead of the tool's lines.
    bool json = false;
};

CommandSetup setupCardsCommand(CLI::App& app);

// Lists every card the driver knows, failures with their errno; the
// context's card plays no part. kExitFailed, with nothing listed, when the
// driver could not count its cards.
int runCardsCommand(const CardsOptions& options, const CommandContext& context);

} // namespace brenlow::cli
