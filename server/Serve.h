// `brenlow serve`: the card as a SCPI instrument on a TCP port, for test
// scripts that speak SCPI (PyVISA and the like).
#pragma once

#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brenlow::server {

struct ServeOptions {
    // ADDR:PORT, a numeric address; IPv6 in brackets ("[::1]:5025"); "off"
    // serves no SCPI.
    std::string listen = "127.0.0.1:5025";
    // ADDR:PORT of the Prometheus metrics endpoint, or "off".
    std::string metrics = "off";
    bool allowWrites = false;
    int maxClients = 4;
    // 0: a connection is never closed for being idle.
    double idleTimeoutSeconds = 120;
};

// Adds the `serve` subcommand and its options to app.
void setupServe(CLI::App& app, ServeOptions& options);

// The port the documentation and the systemd unit give the metrics: below
// the range the Prometheus exporters' port list hands out (9100 up) and
// clear of Prometheus' own (9090-9094); 5025 is SCPI's.
inline constexpr unsigned short kMetricsPort = 9025;

// The log's first lines: where the SCPI port listens, for which card,
// whether writes are allowed and its bounds; where the metrics are served;
// then, for each address other than loopback, the warning that whoever
// reaches the port can use the card.
std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics = {});

// Serves card until SIGINT or SIGTERM, logging on err. Returns the exit
// status: 0 after a signal, 1 when the address cannot be listened on, 2 for
// an option value that does not fit or nothing to serve (nothing done on the
// card), 3 when the driver knows no such card.
int runServe(const ServeOptions& options, int32_t card, std::ostream& err);

} // namespace brenlow::server
