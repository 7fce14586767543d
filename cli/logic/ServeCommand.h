// `brenlow serve`: the card as a SCPI instrument (cli/server), as one of
// brenlow's commands.
#pragma once

#include "cli/logic/Command.h"

namespace brenlow::cli {

CommandSetup setupServeCommand(CLI::App& app);

} // namespace brenlow::cli
