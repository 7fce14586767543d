// `brenlow check`: measures the lines a limits file names and gives a
// verdict per rule, for a production script or a test executive: exit
// status 0 only when every rule passes.
#pragma once

#include "card/LimitsFile.h"
#include "cli/logic/Command.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlow::cli {

struct CheckOptions {
    // The limits files, as given; read when the command runs, so that all
    // their errors can be listed.
    std::vector<std::string> files;
    std::chrono::nanoseconds interval = std::chrono::seconds(1);
    // Sweeps to make; with neither count nor duration, one.
    std::optional<int64_t> count;
    std::optional<std::chrono::nanoseconds> duration;
    // One JSON object on out rather than a line a rule.
    bool json = false;
};

CommandSetup setupCheckCommand(CLI::App& app);

// Reads the files (every error on err, kExitUsage, no card call), then
// measures the rules' lines of the context's card once it exists, each
// sweep in ascending line order, and writes each rule's verdict in file
// order and what they come to. kExitFailed when a rule failed or the output
// could not be written.
int runCheckCommand(const CheckOptions& options, const CommandContext& context);

} // namespace brenlow::cli
