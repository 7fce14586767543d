// `brenlow serve`: the card as a SCPI instrument on a TCP port, for test
// scripts that speak SCPI (PyVISA and the like).
#pragma once

#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brenlow::server {

struct ServeOptions {
    // ADDR:PORT, a numeric address; IPv6 in brackets ("[::1]:5025").
    std::string listen = "127.0.0.1:5025";
    bool allowWrites = false;
    int maxClients = 4;
    // 0: a connection is never closed for being idle.
    double idleTimeoutSeconds = 120;
};

// Adds the `serve` subcommand and its options to app.
void setupServe(CLI::App& app, ServeOptions& options);

// The log's first lines: where the server listens, for which card, whether
// writes are allowed and its bounds; then, for an address other than
// loopback, the warning that whoever reaches the port can use the card.
std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const asio::ip::tcp::endpoint& listening,
                                       const std::string& cardText);

// Serves card until SIGINT or SIGTERM, logging on err. Returns the exit
// status: 0 after a signal, 1 when the address cannot be listened on, 2 for
// an option value that does not fit (nothing done on the card), 3 when the
// driver knows no such card.
int runServe(const ServeOptions& options, int32_t card, std::ostream& err);

} // namespace brenlow::server
