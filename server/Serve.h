// The server as a whole: the card as a SCPI instrument on a TCP port and as
// Prometheus metrics over HTTP, until SIGINT or SIGTERM. What `brenlow
// serve` runs once it has checked its options and the card.
#pragma once

#include "card/LoggedWriter.h"
#include "server/Endpoint.h"

#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlow::server {

// The longest idle or line timeout: longer than any test session or working
// day needs, and far inside what a timer can hold.
inline constexpr double kLongestIdleTimeoutSeconds = 7 * 24 * 3600;

struct ServeOptions {
    // A card the driver knows.
    int32_t card = 0;
    // Where the SCPI port and the metrics listen; nothing serves none. A
    // port of 0 is one the system chooses.
    std::optional<asio::ip::tcp::endpoint> listen =
        asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), kScpiPort);
    std::optional<asio::ip::tcp::endpoint> metrics;
    bool allowWrites = false;
    // Connections at once, on each port: a bench's test executive, a
    // notebook, a monitoring probe and a person at a terminal, each with room
    // to reconnect while its old connection is still being found dead.
    std::size_t maxClients = 8;
    // No bytes either way for this long closes a connection; 0 never does.
    // At most kLongestIdleTimeoutSeconds. Dead peers are found by TCP
    // keep-alive, so a quiet live client is kept through a long test step.
    double idleTimeoutSeconds = 0;
    // A line started and not ended within this long closes its connection;
    // 0 never does. At most kLongestIdleTimeoutSeconds.
    double lineTimeoutSeconds = 60;
    // Announce the SCPI port on the network (DNS-SD through Avahi) when it
    // listens beyond loopback.
    bool announce = true;
};

// The server's two ports.
enum class ServedPort { Scpi, Metrics };

struct ServeOutcome {
    enum class Result {
        // Served until a signal.
        Stopped,
        // The port's address could not be listened on; nothing was served.
        CannotListen,
    };
    Result result = Result::Stopped;
    // For CannotListen: which port, and the system's reason.
    ServedPort port = ServedPort::Scpi;
    std::string reason;
};

// Serves until SIGINT or SIGTERM. Every log line goes to log, one call at a
// time, whichever thread makes it (the metrics' and the announcement's log
// too).
ServeOutcome serve(const ServeOptions& options, const LogSink& log);

// The log's first lines: where the SCPI port listens, for which card,
// whether writes are allowed and its bounds; where the metrics are served;
// then, for each address other than loopback, the warning that whoever
// reaches the port can use the card.
std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics = {});

} // namespace brenlow::server
