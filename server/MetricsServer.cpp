/*
 * Serves the card's metrics and a landing page over HTTP or HTTPS, on libmicrohttpd's threads.
 * listen binds the socket and starts the daemon, which calls back into Callbacks with the server
 * as owner: a peer is admitted by its address, gets a Connection when it opens, and has its
 * requests answered until the closing notice frees that state. A deadline is set on connecting,
 * cleared once a request's headers are in, and set anew after a completed answer. The threads
 * share the count of connections per address under addressesMutex. stop ends the daemon while the
 * members its callbacks use still exist.
 */
#include "server/MetricsServer.h"

#include "server/BasicCredentials.h"
#include "server/CardMetrics.h"
#include "server/Endpoint.h"
#include "server/HttpLibrary.h"
#include "server/LoggableText.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace brenlow::server {

namespace {

constexpr const char* kMetricsPath = "/metrics";
constexpr const char* kLandingPath = "/";
constexpr const char* kTextType = "text/plain; charset=utf-8";
// What a browser shows when it asks for the user name and password.
constexpr const char* kRealm = "brenlow";
constexpr auto kShortestScrapeTimeout = std::chrono::milliseconds(1);
constexpr auto kLongestScrapeTimeout = std::chrono::minutes(10);
// Two, so that a scrape waiting for a card that does not answer holds up
// neither the landing page nor a second scraper, whose own timeout may be
// shorter; the card is read one scrape at a time all the same.
constexpr std::size_t kThreads = 2;
// The library's message for every failed TLS handshake, which names no
// peer: the server logs each one with its peer instead.
constexpr std::string_view kHandshakeMessage = "Error: received handshake message out of context";

// Reads errno at the moment of the call, so nothing that may change errno can come between the
// failure and this.
std::system_error lastSystemError(const char* what) {
    return {errno, std::generic_category(), what};
}

// Listens on endpoint; the library is handed the socket, so the address is
// bound and reported the same way as the SCPI port.
int listeningSocket(const asio::ip::tcp::endpoint& endpoint) {
    // Close-on-exec keeps the listening socket out of any program the process starts.
    const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw lastSystemError("socket");
    }
    // Reusing the address lets a restarted server bind its port while connections of the previous
    // run are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        // Taken before close, which may overwrite errno.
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
    // The family decides how much may be read: an IPv4 sockaddr is shorter than an IPv6 one, and
    // copying the longer size from it would run past its end.
    const std::size_t size =
        address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::memcpy(endpoint.data(), address, size);
    endpoint.resize(size);
    return endpoint;
}

// The address belongs to the library's connection, so it is to be used while that connection lives
// and not kept. Null when the library has none to give.
const sockaddr* clientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        httpLibrary().connectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info != nullptr ? info->client_addr : nullptr;
}

std::string peerText(MHD_Connection* connection) {
    const sockaddr* address = clientAddress(connection);
    return address != nullptr ? endpointText(socketEndpoint(address)) : "unknown peer";
}

// The body is copied, so it may be a local string that is gone before the answer is sent, as a
// scrape's text is. The caller must destroy the response; null when the library could not make
// one.
MHD_Response* textResponse(std::string_view body, const char* contentType) {
    MHD_Response* response = httpLibrary().createResponseFromBuffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response != nullptr) {
        httpLibrary().addResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    }
    return response;
}

// Passes on the library's result for the callback to return; MHD_NO makes the library close the
// connection.
MHD_Result respond(MHD_Connection* connection, unsigned int status, std::string_view body,
                   const char* contentType, const char* allow = nullptr) {
    MHD_Response* response = textResponse(body, contentType);
    if (response == nullptr) {
        return MHD_NO;
    }
    if (allow != nullptr) {
        httpLibrary().addResponseHeader(response, MHD_HTTP_HEADER_ALLOW, allow);
    }
    const MHD_Result queued = httpLibrary().queueResponse(connection, status, response);
    // A queued response is kept by the library's own reference, so giving up this one is right
    // whether queueing worked or failed.
    httpLibrary().destroyResponse(response);
    return queued;
}

// Whole seconds are shown as seconds, the rest in milliseconds: 10000 ms gives "10 s", 1500 ms
// gives "1500 ms".
std::string secondsText(std::chrono::milliseconds duration) {
    return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " s"
                                        : std::to_string(duration.count()) + " ms";
}

// A request's context while the library reads it: set when its headers
// have come, so that the answer is queued on the call after, as keeping the
// connection open for the next request needs.
char requestStarted;

} // namespace

// The header must be a plain number of seconds from its first byte to its last; "10s", "+5" or an
// empty value gives the fallback. A number out of range is clamped instead: "2.5" gives 2500 ms,
// "-3" gives 1 ms and "1e9" gives 600000 ms.
std::chrono::milliseconds scrapeTimeout(const char* headerValue,
                                        std::chrono::milliseconds fallback) {
    if (headerValue == nullptr) {
        return fallback;
    }
    const std::string_view text(headerValue);
    double seconds = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars also reads "inf" and "nan" as numbers, hence the separate test for a finite
    // value; stopping short of the end means text follows the number.
    if (text.empty() || error != std::errc{} || next != text.data() + text.size() ||
        !std::isfinite(seconds)) {
        return fallback;
    }
    // Clamped while still a double, because a huge value would not fit the integer that llround
    // returns.
    const double milliseconds =
        std::clamp(seconds * 1e3, static_cast<double>(kShortestScrapeTimeout.count()),
                   static_cast<double>(std::chrono::milliseconds(kLongestScrapeTimeout).count()));
    return std::chrono::milliseconds(std::llround(milliseconds));
}

// The link is relative, so it still leads to the metrics when a proxy serves this page under a
// prefix that ends in a slash.
std::string landingPage(const std::string& version) {
    return "<!DOCTYPE html>\n"
           "<html lang=\"en\">\n"
           "<head><meta charset=\"utf-8\"><title>brenlow serve</title></head>\n"
           "<body>\n"
           "<h1>brenlow serve</h1>\n"
           "<p>Prometheus metrics of the Brenlow card, version " +
           version +
           ".</p>\n"
           "<ul><li><a href=\"metrics\">Metrics</a></li></ul>\n"
           "</body>\n"
           "</html>\n";
}

// One connection, from the library's notice that it opened to the one that
// it closed; its callbacks for one connection come from one thread.
struct MetricsServer::Connection {
    // The peer as the log names it, taken once when the connection opens.
    std::string peer;
    // The numeric address alone, for the bound on each.
    std::string address;
    // Stays -1 when the library gives no socket; such a connection is not watched for deadlines.
    int fd = -1;
    // Kept here as well as in the deadlines, because the closing notice compares the time with it
    // to tell whether the close was logged already.
    ConnectionDeadlines::Clock::time_point firstDeadline;
    // Counts requests that ended in any way, not just those answered in full. Zero at the close
    // means that a TLS handshake may have failed.
    unsigned answered = 0;
    // On a TLS port: how far the client's handshake came.
    bool helloReceived = false;
    // Set by the client's Finished message, the last one a handshake needs from it.
    bool handshakeDone = false;
};

// The functions libmicrohttpd calls. They are static because it takes plain function pointers, and
// owner is the MetricsServer that listen passed along. Several may run at once on different
// threads, for different connections.
struct MetricsServer::Callbacks {
    // Gives the state that notifyConnection stored at the opening, or null when there is none,
    // which callers must check for.
    static Connection* connectionOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            httpLibrary().connectionInfo(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info != nullptr ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    // Compares without counting: notifyConnection raises the count when the connection opens and
    // lowers it at the close. A bound of 0 means no limit. With a bound of 4, an address with 3
    // connections open is let in and one with 4 is refused.
    static MHD_Result acceptConnection(void* owner, const sockaddr* address, socklen_t) {
        auto& server = *static_cast<MetricsServer*>(owner);
        const std::size_t bound = server.limits.maxConnectionsPerAddress;
        if (bound == 0) {
            return MHD_YES;
        }
        const asio::ip::tcp::endpoint peer = socketEndpoint(address);
        std::size_t open = 0;
        {
            std::lock_guard lock(server.addressesMutex);
            // Looked up with find, since operator[] would leave an entry for an address that has
            // no connection open.
            const auto found = server.addresses.find(peer.address().to_string());
            open = found != server.addresses.end() ? found->second : 0;
        }
        if (open < bound) {
            return MHD_YES;
        }
        server.log(endpointText(peer),
                   "metrics: connection refused: " + std::to_string(open) +
                       " connections from this address already (at most " + std::to_string(bound) +
                       ")",
                   LogPriority::Warning);
        return MHD_NO;
    }

    // GnuTLS calls this after each handshake message in either direction, and incoming is nonzero
    // for those from the client. Only these count, so the server's own Finished does not pass for
    // the client's. Returning 0 lets the handshake go on.
    static int handshakeStep(gnutls_session_t session, unsigned int type, unsigned,
                             unsigned int incoming, const gnutls_datum_t*) {
        // The library keeps its connection as the session's pointer.
        auto* connection = static_cast<MHD_Connection*>(httpLibrary().sessionPointer(session));
        Connection* state = connection != nullptr ? connectionOf(connection) : nullptr;
        if (state != nullptr && incoming != 0) {
            // The flags are only ever turned on, so a later message of another type leaves them
            // set.
            state->helloReceived = state->helloReceived || type == GNUTLS_HANDSHAKE_CLIENT_HELLO;
            state->handshakeDone = state->handshakeDone || type == GNUTLS_HANDSHAKE_FINISHED;
        }
        return 0;
    }

    static void notifyConnection(void* owner, MHD_Connection* connection, void** socketContext,
                                 MHD_ConnectionNotificationCode code) {
        auto& server = *static_cast<MetricsServer*>(owner);
        const HttpLibrary& http = httpLibrary();
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            // Owned here until release hands it to the library as the socket's context; the
            // closing notice takes it back.
            auto state = std::make_unique<Connection>();
            const sockaddr* address = clientAddress(connection);
            state->peer = peerText(connection);
            // Must be spelled as acceptConnection spells its key, or the bound would miss the
            // count. Without an address, the peer's text is the key.
            state->address =
                address != nullptr ? socketEndpoint(address).address().to_string() : state->peer;
            const MHD_ConnectionInfo* fd =
                http.connectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            state->fd = fd != nullptr ? fd->connect_fd : -1;
            state->firstDeadline =
                ConnectionDeadlines::Clock::now() + server.limits.requestDeadline;
            {
                std::lock_guard lock(server.addressesMutex);
                // A new address starts at 0, so its first connection makes the count 1.
                ++server.addresses[state->address];
            }
            if (state->fd >= 0) {
                // The state's pointer is the key under which the deadline is replaced or cleared
                // later, so it must stay the same while the connection lives.
                server.deadlines.watch(state.get(), state->fd, state->firstDeadline, state->peer,
                                       "metrics: no whole request within " +
                                           secondsText(server.limits.requestDeadline) +
                                           " of connecting; connection closed");
            }
            // The hook function may be missing, and then handshakes are not followed. The closing
            // notice makes the same test, as otherwise each unanswered close on a TLS port would
            // look like a client that sent no hello.
            if (server.web.tls && http.setHandshakeHook != nullptr) {
                const MHD_ConnectionInfo* session =
                    http.connectionInfo(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
                if (session != nullptr && session->tls_session != nullptr) {
                    http.setHandshakeHook(static_cast<gnutls_session_t>(session->tls_session),
                                          GNUTLS_HANDSHAKE_ANY, GNUTLS_HOOK_POST, &handshakeStep);
                }
            }
            *socketContext = state.release();
            return;
        }
        // Takes back what the opening notice released, so the state is freed on each way out of
        // here.
        std::unique_ptr<Connection> state(static_cast<Connection*>(*socketContext));
        *socketContext = nullptr;
        if (state == nullptr) {
            return;
        }
        // Comes before the state is freed: its pointer is the key, and a new connection could be
        // given the same memory.
        server.deadlines.clear(state.get());
        // A connection closed at its deadline was logged by the deadlines.
        if (server.web.tls && state->answered == 0 && http.setHandshakeHook != nullptr &&
            ConnectionDeadlines::Clock::now() < state->firstDeadline) {
            if (!state->helloReceived) {
                // Either way the client spoke no TLS, and GnuTLS read
                // whatever came before it could tell which.
                server.log(state->peer,
                           "metrics: refused a connection without TLS (a plain HTTP request to "
                           "the HTTPS port, or nothing sent)",
                           LogPriority::Warning);
            } else if (!state->handshakeDone) {
                // The client's hello came but its Finished did not. A client that finished the
                // handshake and then left without a request is not logged.
                server.log(state->peer, "metrics: refused: the TLS handshake failed",
                           LogPriority::Warning);
            }
        }
        std::lock_guard lock(server.addressesMutex);
        const auto found = server.addresses.find(state->address);
        // The last connection of an address takes its entry along, so the map does not grow with
        // each address ever seen: a count of 2 becomes 1 and stays, a count of 1 becomes 0 and is
        // erased.
        if (found != server.addresses.end() && --found->second == 0) {
            server.addresses.erase(found);
        }
    }

    static void requestCompleted(void* owner, MHD_Connection* connection, void** requestContext,
                                 MHD_RequestTerminationCode code) {
        // A null context means that answer never saw this request, so there is nothing to count
        // and the deadline already set stands.
        if (*requestContext == nullptr) {
            return;
        }
        *requestContext = nullptr;
        auto& server = *static_cast<MetricsServer*>(owner);
        Connection* state = connectionOf(connection);
        if (state == nullptr) {
            return;
        }
        ++state->answered;
        // Quiet until then, the connection is closed by the library's own
        // timeout first, unlogged; only one that keeps sending without
        // finishing a request reaches this.
        if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK && state->fd >= 0) {
            // Allows the idle timeout and then a full request deadline. With 30 s and 10 s, the
            // headers of the next request must be in within 40 s of this answer.
            server.deadlines.watch(
                state, state->fd,
                ConnectionDeadlines::Clock::now() + server.limits.timeout +
                    server.limits.requestDeadline,
                state->peer,
                "metrics: no whole request within " +
                    secondsText(std::chrono::duration_cast<std::chrono::milliseconds>(
                        server.limits.timeout + server.limits.requestDeadline)) +
                    " of the last answer; connection closed");
        }
    }

    // Whether the request may go on; answers 401 when not.
    static bool authorized(MetricsServer& server, MHD_Connection* connection,
                           const std::string& request, MHD_Result& queued) {
        // listen leaves passwords null when no users are configured, and then each request may go
        // on.
        if (server.passwords == nullptr) {
            return true;
        }
        const HttpLibrary& http = httpLibrary();
        const char* field =
            http.lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        const auto credentials = basicCredentials(field != nullptr ? field : "");
        // Stays empty only when the check accepts the password; any text here refuses the request
        // below.
        std::string why;
        if (!credentials) {
            why = "no user name and password";
        } else {
            // The name is the client's own text, so the log gets a printable form of it, while the
            // check gets it as sent.
            const std::string user = loggableText(credentials->user);
            switch (server.passwords->check(credentials->user, credentials->password)) {
            case PasswordCheck::Result::Accepted:
                break;
            case PasswordCheck::Result::UnknownUser:
                why = "no user '" + user + "'";
                break;
            case PasswordCheck::Result::WrongPassword:
                why = "wrong password for user '" + user + "'";
                break;
            }
        }
        if (why.empty()) {
            return true;
        }
        server.log(peerText(connection), "metrics: " + request + " refused (401: " + why + ")",
                   LogPriority::Warning);
        // The client sees the same answer for each reason; only the log tells an unknown user from
        // a wrong password.
        MHD_Response* response = textResponse("Unauthorized\n", kTextType);
        queued =
            response != nullptr ? http.queueBasicAuthFailure(connection, kRealm, response) : MHD_NO;
        if (response != nullptr) {
            http.destroyResponse(response);
        }
        return false;
    }

    // Whether the request ends with its headers: a GET or HEAD without a
    // body, which can be answered on the library's second call and leave
    // the connection open for the next.
    static bool endsWithHeaders(MHD_Connection* connection, std::string_view verb) {
        // False makes answer reply on its first call, before any body is read.
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
            return false;
        }
        const HttpLibrary& http = httpLibrary();
        const char* length =
            http.lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // Only the exact text "0" counts as an empty body. Another spelling, such as "00", is
        // treated as a body, which costs no more than the open connection.
        return (length == nullptr || std::string_view(length) == "0") &&
               http.lookupConnectionValue(connection, MHD_HEADER_KIND,
                                          MHD_HTTP_HEADER_TRANSFER_ENCODING) == nullptr;
    }

    // The first check that fails gives the answer, in this order: Host, password, path, method.
    // With the password ahead of the path, a client without one gets 401 for any path and cannot
    // tell which ones are served.
    static MHD_Result answer(void* owner, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char*, size_t*,
                             void** requestContext) {
        auto& server = *static_cast<MetricsServer*>(owner);
        const std::string_view verb(method);
        // The library starts each request with a null context. Only the address of requestStarted
        // matters, as a mark that the headers were seen; its value is not read.
        if (*requestContext == nullptr) {
            *requestContext = &requestStarted;
            if (Connection* state = connectionOf(connection)) {
                // The headers arrived in time, so the deadline must not run on while the card is
                // read; requestCompleted sets the next one.
                server.deadlines.clear(state);
            }
            // Any other request is answered before its body is read: the
            // body is never wanted, and the library closes the connection
            // after the answer.
            if (endsWithHeaders(connection, verb)) {
                return MHD_YES;
            }
        }
        const std::string_view path(url);
        // Both parts come from the client, so this printable form is for the log; the comparisons
        // below use the text as sent.
        const std::string request = loggableText(verb) + " " + loggableText(path);
        // HTTP/1.1 requires a Host (RFC 9112, 3.2), which the library does
        // not check; HTTP/1.0 has none.
        if (std::string_view(version) == MHD_HTTP_VERSION_1_1 &&
            httpLibrary().lookupConnectionValue(connection, MHD_HEADER_KIND,
                                                MHD_HTTP_HEADER_HOST) == nullptr) {
            server.log(peerText(connection),
                       "metrics: " + request + " refused (400: HTTP/1.1 without Host)",
                       LogPriority::Warning);
            return respond(connection, MHD_HTTP_BAD_REQUEST,
                           "Bad request: an HTTP/1.1 request needs a Host header\n", kTextType);
        }
        MHD_Result queued = MHD_NO;
        if (!authorized(server, connection, request, queued)) {
            return queued;
        }
        // The paths must match exactly, so "/metrics/" is not found. The library splits off the
        // query first, so "/metrics?a=1" still matches.
        if (path != kMetricsPath && path != kLandingPath) {
            server.log(peerText(connection),
                       "metrics: " + request + " refused (404: only " + kLandingPath + " and " +
                           kMetricsPath + " are served)",
                       LogPriority::Warning);
            return respond(connection, MHD_HTTP_NOT_FOUND, "Not found: metrics are at /metrics\n",
                           kTextType);
        }
        // Comes after the path, so a POST to an unknown path gets 404 and one to /metrics gets
        // 405, with the Allow header that HTTP requires there.
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
            server.log(peerText(connection),
                       "metrics: " + loggableText(verb) + " refused (405: GET or HEAD only)",
                       LogPriority::Warning);
            return respond(connection, MHD_HTTP_METHOD_NOT_ALLOWED,
                           "Method not allowed: GET or HEAD only\n", kTextType, "GET, HEAD");
        }
        // Answered from the text built with the server, so it works while the card does not
        // answer.
        if (path == kLandingPath) {
            return respond(connection, MHD_HTTP_OK, server.page, "text/html; charset=utf-8");
        }
        // Prometheus sends its own time limit in this header; a client that sends none gets the
        // configured default.
        const auto timeout =
            scrapeTimeout(httpLibrary().lookupConnectionValue(
                              connection, MHD_HEADER_KIND, "X-Prometheus-Scrape-Timeout-Seconds"),
                          server.limits.defaultScrapeTimeout);
        // The limit becomes a fixed point in time, so all that the scrape waits for draws on the
        // same allowance. The steady clock keeps a change of the system's time from moving it.
        const std::optional<std::string> body =
            server.scrape(std::chrono::steady_clock::now() + timeout);
        // Answered with 503 rather than an empty page, so that Prometheus records a failed scrape
        // and not one without metrics.
        if (!body) {
            server.log(peerText(connection),
                       "metrics: the card was not reached within " +
                           std::to_string(timeout.count()) + " ms (503)",
                       LogPriority::Error);
            return respond(connection, MHD_HTTP_SERVICE_UNAVAILABLE,
                           "The card was not reached within the scrape timeout\n", kTextType);
        }
        // HEAD takes this path too and reads the card like GET; the library then sends the headers
        // without the body.
        return respond(connection, MHD_HTTP_OK, *body, kExpositionContentType);
    }

    static void logMessage(void* owner, const char* format, va_list arguments) {
        char text[512];
        // A longer message is cut to 511 bytes, and the text always ends with a null byte.
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string_view line(text);
        // The library ends its messages with a line end, which a line for the log must not have.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(kHandshakeMessage)) {
            return;
        }
        // These messages come without a connection, so "metrics" stands where the peer would.
        static_cast<MetricsServer*>(owner)->log("metrics", std::string(line), LogPriority::Warning);
    }
};

namespace {

// A digest of a password under a key drawn once per server: GnuTLS's
// HMAC-SHA-256 where libmicrohttpd brought GnuTLS; none otherwise.
PasswordCheck::Digest passwordDigest() {
    const auto hmac = httpLibrary().hmac;
    std::array<unsigned char, 32> key{};
    // Fewer random bytes than asked for count as a failure, so a key that is partly zeros is not
    // used.
    if (hmac == nullptr ||
        ::getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
        return {};
    }
    // The function and the key are captured by value, since the digest is used long after this
    // call has returned.
    return [hmac, key](std::string_view password) {
        // Sized beforehand, because the HMAC writes its 32 bytes straight into the string.
        std::string digest(32, '\0');
        if (hmac(GNUTLS_MAC_SHA256, key.data(), key.size(), password.data(), password.size(),
                 digest.data()) != 0) {
            // An empty string marks a failure and cannot be mistaken for a digest, which is 32
            // bytes long.
            return std::string();
        }
        return digest;
    };
}

} // namespace

// Nothing is served until listen is called. The deadlines' function, and later the daemon, hold
// this pointer, so the server must stay at the same address.
MetricsServer::MetricsServer(ScrapeFunction scrapeFunction, const Instrument& card,
                             MetricsLimits bounds, WebSettings settings)
    : scrape(std::move(scrapeFunction))
    , instrument(card)
    , limits(bounds)
    , web(std::move(settings))
    , page(landingPage(card.version()))
    , deadlines([this](const std::string& peer, const std::string& reason) {
        log(peer, reason, LogPriority::Warning);
    }) {}

// Members are destroyed after this body, so stopping here ends the callbacks while all they use
// still exists.
MetricsServer::~MetricsServer() {
    stop();
}

void MetricsServer::log(const std::string& peer, const std::string& text,
                        LogPriority priority) const {
    instrument.log(peer, text, priority);
}

// Returns the address really bound, so that asking for port 0 gives the port the system chose.
// Throws when TLS is wanted but not built in, when the socket cannot be bound, or when the daemon
// does not start.
asio::ip::tcp::endpoint MetricsServer::listen(const asio::ip::tcp::endpoint& endpoint) {
    const HttpLibrary& http = httpLibrary();
    // Tested before the socket is opened, so this failure leaves nothing to close.
    if (web.tls && http.isFeatureSupported(MHD_FEATURE_TLS) != MHD_YES) {
        throw std::runtime_error("this libmicrohttpd was built without TLS");
    }
    if (!web.users.empty()) {
        // Must be in place before the daemon starts, because its threads read the pointer without
        // a lock.
        passwords = std::make_unique<PasswordCheck>(web.users, passwordDigest());
    }
    const int fd = listeningSocket(endpoint);
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    const asio::ip::tcp::endpoint listening =
        socketEndpoint(reinterpret_cast<const sockaddr*>(&bound));

    // Callbacks go as intptr_t, their argument beside them; the logger
    // comes first, so that the library's messages about the other options
    // reach the log.
    const auto callback = [](auto function) { return reinterpret_cast<intptr_t>(function); };
    const auto number = [](auto value) { return static_cast<intptr_t>(value); };
    // The pool must not have more threads than connections are allowed: a limit of 1 gives one
    // thread, a limit of 8 gives two.
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_EXTERNAL_LOGGER, callback(&Callbacks::logMessage), this},
        {MHD_OPTION_LISTEN_SOCKET, number(fd), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, number(limits.maxConnections), nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, number(std::min(kThreads, limits.maxConnections)), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, number(limits.maxRequestBytes), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, number(limits.timeout.count()), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, callback(&Callbacks::notifyConnection), this},
        {MHD_OPTION_NOTIFY_COMPLETED, callback(&Callbacks::requestCompleted), this},
    };
    // poll, unlike select, also works with descriptors numbered 1024 and above.
    unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ERROR_LOG;
    if (web.tls) {
        flags |= MHD_USE_TLS;
        // The pointers lead into web, a member, so the texts are there for as long as the daemon
        // runs.
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, web.tls->certificatePem.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, web.tls->keyPem.data()});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, web.tls->priorities.data()});
    }
    // The array carries no length, so this entry must be last, after the TLS options.
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // The port is 0 because the socket is already bound. Callbacks may run before this call
    // returns, so all they use must be set up above.
    daemon = http.startDaemon(flags, 0, &Callbacks::acceptConnection, this, &Callbacks::answer,
                              this, MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    // Without a daemon the socket is still this function's to close; once started, the daemon
    // closes it when stopped.
    if (daemon == nullptr) {
        ::close(fd);
        throw std::runtime_error(web.tls ? "the HTTPS server did not start (is the key the "
                                           "certificate's, both in PEM?)"
                                         : "the HTTP server did not start");
    }
    return listening;
}

// May be called again, as the destructor does, and then does nothing. The library ends its threads
// and closes the open connections before stopDaemon returns, so the closing notices still find the
// server whole.
void MetricsServer::stop() {
    if (daemon != nullptr) {
        httpLibrary().stopDaemon(daemon);
        daemon = nullptr;
    }
}

} // namespace brenlow::server
