// `brenlow serve`: the card as a SCPI instrument on a TCP port and as
// Prometheus metrics (the server, server/Serve.h), as one of brenlow's
// commands.
#pragma once

#include "cli/logic/Command.h"

#include <string>

namespace brenlow::cli {

struct ServeOptions {
    // Numeric ADDR:PORT, IPv6 in brackets ("[::1]:5025"), or "off" for no
    // SCPI port or no metrics; checked when the command runs.
    std::string listen;
    std::string metrics;
    bool allowWrites = false;
    int maxClients = 0;
    // 0: a connection is never closed for being idle.
    double idleTimeoutSeconds = 0;
};

// Adds `serve`, its options starting at the server's defaults.
CommandSetup setupServeCommand(CLI::App& app);

// Checks the addresses, then the card, then serves it until SIGINT or
// SIGTERM, logging on err: kExitSuccess after a signal, kExitFailed when an
// address cannot be listened on, kExitUsage for an address that does not fit
// or nothing to serve (nothing done on the card), else checkCard's status.
int runServeCommand(const ServeOptions& options, const CommandContext& context);

} // namespace brenlow::cli
