#include "server/MetricsServer.h"

#include "server/CardMetrics.h"
#include "server/Endpoint.h"
#include "server/HttpLibrary.h"
#include "server/LoggableText.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

namespace brenlow::server {

namespace {

constexpr const char* kMetricsPath = "/metrics";
constexpr auto kShortestScrapeTimeout = std::chrono::milliseconds(1);
constexpr auto kLongestScrapeTimeout = std::chrono::minutes(10);

std::system_error lastSystemError(const char* what) {
    return {errno, std::generic_category(), what};
}

// Listens on endpoint; the library is handed the socket, so the address is
// bound and reported the same way as the SCPI port.
int listeningSocket(const asio::ip::tcp::endpoint& endpoint) {
    const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw lastSystemError("socket");
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const std::system_error error = lastSystemError("bind");
        ::close(fd);
        throw error;
    }
    return fd;
}

asio::ip::tcp::endpoint socketEndpoint(const sockaddr* address) {
    asio::ip::tcp::endpoint endpoint;
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) {
        return endpoint;
    }
    const std::size_t size =
        address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::memcpy(endpoint.data(), address, size);
    endpoint.resize(size);
    return endpoint;
}

std::string peerText(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        httpLibrary().connectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) {
        return "unknown peer";
    }
    return endpointText(socketEndpoint(info->client_addr));
}

MHD_Result respond(MHD_Connection* connection, unsigned int status, std::string_view body,
                   const char* contentType, const char* allow = nullptr) {
    MHD_Response* response = httpLibrary().createResponseFromBuffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return MHD_NO;
    }
    httpLibrary().addResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (allow != nullptr) {
        httpLibrary().addResponseHeader(response, MHD_HTTP_HEADER_ALLOW, allow);
    }
    const MHD_Result queued = httpLibrary().queueResponse(connection, status, response);
    httpLibrary().destroyResponse(response);
    return queued;
}

} // namespace

std::chrono::milliseconds scrapeTimeout(const char* headerValue,
                                        std::chrono::milliseconds fallback) {
    if (headerValue == nullptr) {
        return fallback;
    }
    const std::string_view text(headerValue);
    double seconds = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc{} || next != text.data() + text.size() ||
        !std::isfinite(seconds)) {
        return fallback;
    }
    const double milliseconds =
        std::clamp(seconds * 1e3, static_cast<double>(kShortestScrapeTimeout.count()),
                   static_cast<double>(std::chrono::milliseconds(kLongestScrapeTimeout).count()));
    return std::chrono::milliseconds(std::llround(milliseconds));
}

struct MetricsServer::Callbacks {
    static MHD_Result answer(void* owner, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, size_t*, void**) {
        auto& server = *static_cast<MetricsServer*>(owner);
        const std::string_view path(url);
        const std::string_view verb(method);
        if (path != kMetricsPath) {
            server.instrument.log(peerText(connection),
                                  "metrics: " + loggableText(verb) + " " + loggableText(path) +
                                      " refused (404: only " + kMetricsPath + " is served)");
            return respond(connection, MHD_HTTP_NOT_FOUND, "Not found: metrics are at /metrics\n",
                           "text/plain; charset=utf-8");
        }
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
            server.instrument.log(peerText(connection), "metrics: " + loggableText(verb) +
                                                            " refused (405: GET or HEAD only)");
            return respond(connection, MHD_HTTP_METHOD_NOT_ALLOWED,
                           "Method not allowed: GET or HEAD only\n", "text/plain; charset=utf-8",
                           "GET, HEAD");
        }
        const auto timeout =
            scrapeTimeout(httpLibrary().lookupConnectionValue(
                              connection, MHD_HEADER_KIND, "X-Prometheus-Scrape-Timeout-Seconds"),
                          server.limits.defaultScrapeTimeout);
        const std::optional<std::string> body =
            server.scrape(std::chrono::steady_clock::now() + timeout);
        if (!body) {
            server.instrument.log(peerText(connection),
                                  "metrics: the card was not reached within " +
                                      std::to_string(timeout.count()) + " ms (503)");
            return respond(connection, MHD_HTTP_SERVICE_UNAVAILABLE,
                           "The card was not reached within the scrape timeout\n",
                           "text/plain; charset=utf-8");
        }
        return respond(connection, MHD_HTTP_OK, *body, kExpositionContentType);
    }

    static void logMessage(void* owner, const char* format, va_list arguments) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string_view line(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        static_cast<MetricsServer*>(owner)->instrument.log("metrics", line);
    }
};

MetricsServer::MetricsServer(ScrapeFunction scrapeFunction, const Instrument& card,
                             MetricsLimits bounds)
    : scrape(std::move(scrapeFunction))
    , instrument(card)
    , limits(bounds) {}

MetricsServer::~MetricsServer() {
    stop();
}

asio::ip::tcp::endpoint MetricsServer::listen(const asio::ip::tcp::endpoint& endpoint) {
    const HttpLibrary& http = httpLibrary();
    const int fd = listeningSocket(endpoint);
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    const asio::ip::tcp::endpoint listening =
        socketEndpoint(reinterpret_cast<const sockaddr*>(&bound));

    // The options are variadic: each value is passed as the type the
    // library reads it as. The logger comes first, so that the library's
    // messages about the other options reach the log.
    daemon = http.startDaemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ERROR_LOG, 0, nullptr, nullptr,
        &Callbacks::answer, this, MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::logMessage, this,
        MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned int>(limits.maxClients), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(limits.maxRequestBytes), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned int>(limits.timeout.count()), MHD_OPTION_END);
    if (daemon == nullptr) {
        ::close(fd);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "the HTTP server did not start");
    }
    return listening;
}

void MetricsServer::stop() {
    if (daemon != nullptr) {
        httpLibrary().stopDaemon(daemon);
        daemon = nullptr;
    }
}

} // namespace brenlow::server
