// The HTTP side of the metrics: GET and HEAD on /metrics, through
// libmicrohttpd on a thread of its own. Every bound is here: connections at
// once, the size of a request and the time a connection may stay silent.
// The scrape itself runs where the scrape function puts it.
#pragma once

#include "server/Instrument.h"

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

struct MHD_Daemon;

namespace brenlow::server {

struct MetricsLimits {
    std::size_t maxClients = 4;
    // A request line and headers beyond this are answered by the library
    // (414 or 431) and the connection closed.
    std::size_t maxRequestBytes = 16 * 1024;
    // A connection that sends nothing for this long is closed.
    std::chrono::seconds timeout = std::chrono::seconds(10);
    // How long a scrape waits for the card when the scraper does not say
    // (Prometheus' own default scrape timeout).
    std::chrono::milliseconds defaultScrapeTimeout = std::chrono::seconds(10);
};

// The body of one scrape; nothing when the card was not reached by the
// deadline.
using ScrapeFunction =
    std::function<std::optional<std::string>(std::chrono::steady_clock::time_point deadline)>;

// The scraper's timeout from its X-Prometheus-Scrape-Timeout-Seconds value
// (seconds, fractions allowed), kept between 1 ms and 10 minutes; fallback
// when the value is missing or no number.
std::chrono::milliseconds scrapeTimeout(const char* headerValue,
                                        std::chrono::milliseconds fallback);

class MetricsServer {
public:
    // Logs refused requests and the library's messages through instrument,
    // from the server's own thread.
    MetricsServer(ScrapeFunction scrape, const Instrument& instrument, MetricsLimits limits);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving on a thread of its own; the endpoint
    // listened on (a port of 0 becomes the one the system chose). Throws
    // std::system_error when the address cannot be bound or the server not
    // started.
    asio::ip::tcp::endpoint listen(const asio::ip::tcp::endpoint& endpoint);

    // Closes every connection and ends the thread, after the scrape being
    // answered returns.
    void stop();

    // Used by the library's callbacks.
    struct Callbacks;

private:
    ScrapeFunction scrape;
    const Instrument& instrument;
    MetricsLimits limits;
    MHD_Daemon* daemon = nullptr;
};

} // namespace brenlow::server
