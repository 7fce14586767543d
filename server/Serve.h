// The server as a whole: the card as a SCPI instrument on a TCP port and as
// Prometheus metrics over HTTP, until SIGINT or SIGTERM. What `brenlow
// serve` runs once it has checked its options and the card.
#pragma once

#include "server/Endpoint.h"
#include "server/LogPriority.h"
#include "server/WebConfig.h"

#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlow::server {

// The longest idle timeout: longer than any test session or working day
// needs, and far inside what a timer can hold.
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
    // Connections at once on the SCPI port.
    std::size_t maxClients = 4;
    // Connections at once on the metrics port, and from one address: a
    // quarter of them.
    std::size_t metricsMaxConnections = 64;
    // TLS and basic authentication for the metrics, from the web
    // configuration file; none of either by default.
    WebSettings web;
    // No input for this long closes a connection; 0 never does. At most
    // kLongestIdleTimeoutSeconds.
    double idleTimeoutSeconds = 120;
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
    // For CannotListen: which port, and the system's reason (or the HTTP
    // library's, when it did not start).
    ServedPort port = ServedPort::Scpi;
    std::string reason;
};

// Serves until SIGINT or SIGTERM. Every log line goes to log with its
// priority, one call at a time, whichever thread makes it.
ServeOutcome serve(const ServeOptions& options, const PrioritizedLogSink& log);

// The log's first lines: where the SCPI port listens, for which card,
// whether writes are allowed and its bounds; where the metrics are served,
// their bounds, TLS and users; then, for each address other than loopback,
// the warning that whoever reaches the port can use the card (or, for
// metrics with passwords and no TLS, read the passwords).
std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics = {});

} // namespace brenlow::server
