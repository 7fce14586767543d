// The HTTP side of the metrics: GET and HEAD on /metrics and on the landing
// page /, through libmicrohttpd on threads of its own, over TLS and behind
// basic authentication when the web configuration file asks for them. Every
// bound is here: connections at once, from one address, the size of a
// request, the time it may take to arrive and the time a connection may
// stay silent. The scrape itself runs where the scrape function puts it.
#pragma once

#include "server/ConnectionDeadlines.h"
#include "server/Instrument.h"
#include "server/PasswordCheck.h"
#include "server/WebConfig.h"

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct MHD_Daemon;

namespace brenlow::server {

struct MetricsLimits {
    // Connections at once, the metrics' own bound: a few clients that send
    // nothing or half a request leave room for the scrapers. More wait
    // unanswered until one goes.
    std::size_t maxConnections = 64;
    // Of those, from one address; one more is refused at once. 0: no bound
    // of its own.
    std::size_t maxConnectionsPerAddress = 16;
    // A request line and headers beyond this are answered by the library
    // (414 or 431) and the connection closed.
    std::size_t maxRequestBytes = 16 * 1024;
    // A new connection's first request, its TLS handshake included, must
    // have arrived whole within this, however it trickles in.
    std::chrono::milliseconds requestDeadline = std::chrono::seconds(5);
    // A connection that sends and receives nothing for this long is closed:
    // long enough that a scraper keeps its connection from one scrape to
    // the next a minute later. A connection kept open after an answer must
    // have sent its next request whole within this and requestDeadline.
    std::chrono::seconds timeout = std::chrono::seconds(120);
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

// The page at /: what serves here and a link to the metrics.
std::string landingPage(const std::string& version);

class MetricsServer {
public:
    // Logs refused requests and the library's messages through instrument,
    // from the server's own threads. web: TLS and the users of basic
    // authentication; none of either serves plain HTTP to anyone.
    MetricsServer(ScrapeFunction scrape, const Instrument& instrument, MetricsLimits limits,
                  WebSettings web = {});
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving on threads of its own; the endpoint listened
    // on (a port of 0 becomes the one the system chose). Throws
    // std::system_error when the address cannot be bound, and
    // std::runtime_error saying why when the server does not start (a
    // certificate and key the TLS library refuses).
    asio::ip::tcp::endpoint listen(const asio::ip::tcp::endpoint& endpoint);

    // Closes every connection and ends the threads, after the scrapes being
    // answered return.
    void stop();

    // Used by the library's callbacks.
    struct Callbacks;
    struct Connection;

private:
    void log(const std::string& peer, const std::string& text, LogPriority priority) const;

    ScrapeFunction scrape;
    const Instrument& instrument;
    MetricsLimits limits;
    WebSettings web;
    std::string page;
    std::unique_ptr<PasswordCheck> passwords;
    ConnectionDeadlines deadlines;
    // Open connections by address, for the bound on each.
    std::mutex addressesMutex;
    std::map<std::string, std::size_t> addresses;
    MHD_Daemon* daemon = nullptr;
};

} // namespace brenlow::server
