// `brenlow pulse`: the motor-control pulse output, programmed as the output
// tool's Update Motor Control does.
#pragma once

#include "card/MotorControl.h"
#include "cli/logic/Command.h"

namespace brenlow::cli {

struct PulseOptions {
    // The output tool's starting settings with what the options change,
    // "." as the decimal separator; the card is the context's.
    MotorControlInputs settings;
};

CommandSetup setupPulseCommand(CLI::App& app);

// Runs the update on the context's card once it exists, its log lines and
// summary on out; kExitFailed when a write failed. The command line has
// ruled out every reason for the update not to run.
int runPulseCommand(const PulseOptions& options, const CommandContext& context);

} // namespace brenlow::cli
