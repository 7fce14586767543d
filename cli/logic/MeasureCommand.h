// `brenlow measure`: sweeps over lines on a schedule, a row a sample, with
// statistics and limits.
#pragma once

#include "card/LimitRule.h"
#include "cli/logic/Command.h"
#include "records/SampleFormats.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlow::cli {

// A limit every sample keeps, and where it was given: nothing for --expect,
// "FILE:LINE" for a rule of an --expect-file.
struct ExpectedLimit {
    LimitRule rule;
    std::string origin;
};

struct MeasureOptions {
    // Ascending, each once.
    std::vector<int> lines;
    std::chrono::nanoseconds interval = std::chrono::seconds(1);
    // Sweeps to make; with neither count nor duration, one.
    std::optional<int64_t> count;
    std::optional<std::chrono::nanoseconds> duration;
    // None: table on a terminal, CSV otherwise.
    std::optional<OutputFormat> format;
    bool statistics = false;
    // Each names one of the lines: --expect's in their order, then each
    // --expect-file's in file order.
    std::vector<ExpectedLimit> rules;
};

CommandSetup setupMeasureCommand(CLI::App& app);

// Measures on the context's card once it exists; kExitFailed when a limit
// was broken or the output could not be written.
int runMeasureCommand(const MeasureOptions& options, const CommandContext& context);

} // namespace brenlow::cli
