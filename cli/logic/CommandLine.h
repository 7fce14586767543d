// brenlow's command line: `brenlow [--card N] COMMAND [OPTIONS]`, parsed and
// checked into a command before anything touches the card.
#pragma once

#include "card/CardRegisters.h"
#include "card/MotorControl.h"
#include "cli/logic/ExpectRule.h"
#include "cli/logic/SampleWriter.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace brenlow::cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
// A limit was not kept, or a card access answered a failing status.
inline constexpr int kExitFailed = 1;
// Usage or bad input; nothing was done on the card.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoSuchCard = 3;

enum class CommandKind { Cards, Measure, Read, Write, Pulse };

struct MeasureCommand {
    // Ascending, each once.
    std::vector<int> lines;
    std::chrono::nanoseconds interval = std::chrono::seconds(1);
    // Sweeps to make; with neither count nor duration, one.
    std::optional<int64_t> count;
    std::optional<std::chrono::nanoseconds> duration;
    // None: table on a terminal, CSV otherwise.
    std::optional<OutputFormat> format;
    bool statistics = false;
    std::vector<ExpectRule> rules;
};

struct RegisterCommand {
    // kMemorySpace or kIoSpace.
    uint8_t space = kMemorySpace;
    uint16_t offset = 0;
    // Fits the width.
    uint32_t value = 0;
    int width = 32;
    bool verify = false;
};

struct Command {
    CommandKind kind = CommandKind::Cards;
    int32_t card = 0;
    bool json = false;
    MeasureCommand measure;
    RegisterCommand access;
    // Ostrine's starting settings with what the options change; the card is
    // set when the update runs.
    MotorControlInputs pulse;
};

// A command to run, or the exit status when there is none (0 after --help or
// --version, written to out; kExitUsage after an error, written to err as
// "brenlow: " and what was wrong, naming the option and the text given).
struct ParsedCommandLine {
    std::optional<Command> command;
    int exitStatus = kExitSuccess;
};

ParsedCommandLine parseCommandLine(int argc, const char* const argv[], std::ostream& out,
                                   std::ostream& err);

} // namespace brenlow::cli
