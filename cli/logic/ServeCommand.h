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
    // "all", or card numbers and ranges ("0,2", "0-3"); empty: the card of
    // the command line.
    std::string metricsCards;
    bool allowWrites = false;
    int maxClients = 0;
    int metricsMaxConnections = 0;
    // Empty: none; otherwise read before the card is reached.
    std::string webConfigFile;
    // Empty: none; otherwise opened before the card is reached.
    std::string limitsFolder;
    // 0: a connection is never closed for being idle, or for a line that
    // does not end.
    double idleTimeoutSeconds = 0;
    double lineTimeoutSeconds = 0;
    bool noAnnounce = false;
};

// Adds `serve`, its options starting at the server's defaults.
CommandSetup setupServeCommand(CLI::App& app);

// Checks the addresses and the metrics' cards and reads the web configuration
// file, then checks the cards, then serves until SIGINT or SIGTERM, logging on
// err: kExitSuccess after a signal, kExitFailed when an address cannot be
// listened on or a card's metrics are exported by another server, kExitUsage
// for an address, card list, file or folder that does not fit or nothing to
// serve (nothing done on the card), else checkCard's status. runtimeDirectory:
// $XDG_RUNTIME_DIR, where the metrics claim their cards.
int runServeCommand(const ServeOptions& options, const CommandContext& context,
                    const std::string& runtimeDirectory = {});

} // namespace brenlow::cli
