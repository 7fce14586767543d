// The server as a whole: the card as a SCPI instrument on a TCP port and as
// Prometheus metrics over HTTP, until SIGINT or SIGTERM. What `brenlow
// serve` runs once it has checked its options and the card.
#pragma once

#include "server/Endpoint.h"
#include "server/LimitsFolder.h"
#include "server/LogPriority.h"
#include "server/WebConfig.h"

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
    // The cards the metrics export, each a card the driver knows, each
    // once, in the order of their series; empty: the card above.
    std::vector<int32_t> metricsCards;
    // The user's runtime directory ($XDG_RUNTIME_DIR), where the metrics
    // claim their cards so that no other server exports them too; empty or
    // not an absolute path: no claims, and a warning.
    std::string runtimeDirectory;
    bool allowWrites = false;
    // Where MMEMory:LOAD:LIMit finds limits files; none refuses it.
    std::optional<LimitsFolder> limitsFolder;
    // Connections at once on the SCPI port: a bench's test executive, a
    // notebook, a monitoring probe and a person at a terminal, each with room
    // to reconnect while its old connection is still being found dead.
    std::size_t maxClients = 8;
    // Connections at once on the metrics port, and from one address: a
    // quarter of them.
    std::size_t metricsMaxConnections = 64;
    // TLS and basic authentication for the metrics, from the web
    // configuration file; none of either by default.
    WebSettings web;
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
        // A card the metrics would export is claimed by another server;
        // nothing was served.
        CardExported,
    };
    Result result = Result::Stopped;
    // For CannotListen: which port, and the system's reason (or the HTTP
    // library's, when it did not start).
    ServedPort port = ServedPort::Scpi;
    std::string reason;
    // For CardExported: the card, and what its server wrote of itself
    // ("pid 1234, metrics on http://127.0.0.1:9025/metrics"; may be empty).
    int32_t card = 0;
    std::string holder;
};

// Serves until SIGINT or SIGTERM. Every log line goes to log with its
// priority, one call at a time, whichever thread makes it (the metrics' and
// the announcement's log too).
ServeOutcome serve(const ServeOptions& options, const PrioritizedLogSink& log);

// The log's first lines: where the SCPI port listens, for which card,
// whether writes are allowed and its bounds, and the limits folder, when
// there is one; where the metrics are served,
// for which cards (metricsFor, as metricsCardsText makes it; cardText when
// empty), their bounds, TLS and users; then, for each address other than
// loopback, the warning that whoever reaches the port can use the card (or,
// for metrics with passwords and no TLS, read the passwords).
std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics = {},
                                       const std::string& metricsFor = {});

// What the metrics' start line says of their cards: the card's list entry
// ("[0] Brenlow simulated card 0 [0C60]") for one, "2 cards: " and the
// entries for more, each cut as a log line cuts a text.
std::string metricsCardsText(const std::vector<std::string>& entries);

} // namespace brenlow::server
