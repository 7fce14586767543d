#include "server/ScpiServer.h"

#include "server/CardSession.h"
#include "server/Endpoint.h"
#include "server/ScpiSession.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

namespace brenlow::server {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

std::string secondsText(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    if (count % 1000 == 0) {
        return std::to_string(count / 1000) + " s";
    }
    return std::to_string(count) + " ms";
}

void setOption(asio::ip::tcp::socket& socket, int level, int name, int value) {
    // A socket the system would not configure still serves; only finding a
    // dead peer waits for the system's own timeouts.
    ::setsockopt(socket.native_handle(), level, name, &value, sizeof value);
}

void keepAlive(asio::ip::tcp::socket& socket) {
    setOption(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
    setOption(socket, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(kKeepAliveIdle.count()));
    setOption(socket, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(kKeepAliveInterval.count()));
    setOption(socket, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveCount);
}

// A port the system hands out for endpoint's address, bound by a socket that
// is then let go. The acceptor binds it by number beside that socket (both
// reuse the address, neither listens), so no other program can take it in
// between; and a port bound by number stays the acceptor's while it refuses
// connections, where one bound as port 0 would be given back.
void bindFreePort(const asio::ip::tcp::endpoint& endpoint, asio::io_context& io,
                  asio::ip::tcp::acceptor& acceptor) {
    asio::ip::tcp::acceptor probe(io, endpoint.protocol());
    probe.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    probe.bind(endpoint);
    acceptor.bind({endpoint.address(), probe.local_endpoint().port()});
}

} // namespace

class ScpiServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ScpiServer& owner, asio::ip::tcp::socket connected, std::string peer)
        : server(owner)
        , socket(std::move(connected))
        , idleTimer(server.io)
        , lineTimer(server.io)
        , card(server.instrument)
        , session(server.commands, card, std::move(peer))
        , lastTraffic(std::chrono::steady_clock::now()) {}

    void start() {
        server.instrument.log(session.peer(), "connection opened");
        readMore();
        armIdleTimer(server.limits.idleTimeout);
    }

    void close(const std::string& reason) {
        if (!open) {
            return;
        }
        open = false;
        const auto self = shared_from_this();
        server.instrument.log(session.peer(), "connection closed (" + reason + ")");
        // The slot is free before the client sees the close, so a client
        // that then connects is not refused.
        server.remove(this);
        asio::error_code ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        idleTimer.cancel();
        lineTimer.cancel();
    }

private:
    std::size_t unreadBytes() const { return writing.size() + queued.size(); }
    bool throttled() const { return unreadBytes() > server.limits.maxUnreadBytes; }

    // One read at a time, and only once every byte of the last is cut into
    // lines: while the client leaves too many replies unread its input waits
    // in its socket, and the system stops it sending.
    void readMore() {
        if (!open || reading || inputEnded || pendingBegin < pendingEnd || throttled()) {
            return;
        }
        reading = true;
        socket.async_read_some(asio::buffer(input), [self = shared_from_this()](
                                                        asio::error_code error, std::size_t bytes) {
            self->received(error, bytes);
        });
    }

    void received(asio::error_code error, std::size_t bytes) {
        reading = false;
        if (!open) {
            return;
        }
        if (error == asio::error::eof) {
            // The client sends no more (a half close, or a close); what it
            // sent has run, and its replies still go out. A last line
            // without its LF is no program message and does not run.
            inputEnded = true;
            line.clear();
            lineStarted.reset();
            closeOnceAnswered();
            return;
        }
        if (error) {
            close(error.message());
            return;
        }
        lastTraffic = std::chrono::steady_clock::now();
        pendingBegin = 0;
        pendingEnd = bytes;
        consumeInput();
        readMore();
    }

    // Cuts the bytes read into lines at LF and runs each, until they are all
    // used or the replies waiting pass the bound; a line over the limit is
    // dropped up to and with its LF, however many reads it spans.
    void consumeInput() {
        while (open && pendingBegin < pendingEnd && !throttled()) {
            const std::string_view bytes(input.data() + pendingBegin, pendingEnd - pendingBegin);
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!discarding) {
                if (line.size() + piece.size() > server.limits.maxLineBytes) {
                    session.reportInputOverrun(server.limits.maxLineBytes);
                    line.clear();
                    line.shrink_to_fit();
                    discarding = true;
                } else {
                    line.append(piece);
                }
            }
            if (end == std::string_view::npos) {
                pendingBegin = pendingEnd;
                lineBegun();
                break;
            }
            pendingBegin += end + 1;
            lineStarted.reset();
            if (discarding) {
                discarding = false;
                continue;
            }
            const std::string reply = session.execute(line);
            line.clear();
            queued += reply;
        }
        writeMore();
    }

    // Replies go out in one write of all that waits while the last is on its
    // way, so a pipelining client's replies share writes.
    void writeMore() {
        if (!open || writePending || queued.empty()) {
            return;
        }
        writing.swap(queued);
        writePending = true;
        asio::async_write(socket, asio::buffer(writing),
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              self->written(error);
                          });
    }

    void written(asio::error_code error) {
        writePending = false;
        if (!open) {
            return;
        }
        if (error) {
            // After the client's end of input, a failed write is the client
            // gone for good.
            close(inputEnded ? "by the client" : error.message());
            return;
        }
        lastTraffic = std::chrono::steady_clock::now();
        writing.clear();
        consumeInput();
        readMore();
        closeOnceAnswered();
    }

    void closeOnceAnswered() {
        if (inputEnded && !writePending && queued.empty()) {
            close("by the client");
        }
    }

    void lineBegun() {
        if (!lineStarted) {
            lineStarted = std::chrono::steady_clock::now();
            if (!lineTimerArmed) {
                armLineTimer(server.limits.lineTimeout);
            }
        }
    }

    // Neither timer is moved at every line or byte; when one fires early it
    // waits for the rest of its time.
    void armLineTimer(std::chrono::steady_clock::duration wait) {
        if (server.limits.lineTimeout.count() == 0) {
            return;
        }
        lineTimerArmed = true;
        lineTimer.expires_after(wait);
        lineTimer.async_wait([self = shared_from_this()](asio::error_code error) {
            self->lineTimerArmed = false;
            if (error || !self->open || !self->lineStarted) {
                return;
            }
            const auto taken = std::chrono::steady_clock::now() - *self->lineStarted;
            const auto bound = self->server.limits.lineTimeout;
            if (taken >= bound) {
                self->close("line not ended within " + secondsText(bound));
            } else {
                self->armLineTimer(bound - taken);
            }
        });
    }

    void armIdleTimer(std::chrono::steady_clock::duration wait) {
        if (server.limits.idleTimeout.count() == 0) {
            return;
        }
        idleTimer.expires_after(wait);
        idleTimer.async_wait([self = shared_from_this()](asio::error_code error) {
            if (error || !self->open) {
                return;
            }
            const auto idle = std::chrono::steady_clock::now() - self->lastTraffic;
            if (idle >= self->server.limits.idleTimeout) {
                self->close("idle for " + secondsText(self->server.limits.idleTimeout));
            } else {
                self->armIdleTimer(self->server.limits.idleTimeout - idle);
            }
        });
    }

    ScpiServer& server;
    asio::ip::tcp::socket socket;
    asio::steady_timer idleTimer;
    asio::steady_timer lineTimer;
    CardSession card;
    ScpiSession session;
    // The last read; the bytes from pendingBegin on are not yet cut into
    // lines.
    std::array<char, kReadChunk> input{};
    std::size_t pendingBegin = 0;
    std::size_t pendingEnd = 0;
    bool reading = false;
    bool inputEnded = false;
    std::string line;
    bool discarding = false;
    // When the first byte of the line now coming was read.
    std::optional<std::chrono::steady_clock::time_point> lineStarted;
    bool lineTimerArmed = false;
    // The replies on their way, and those made since.
    std::string writing;
    std::string queued;
    bool writePending = false;
    // The last bytes read or replies taken.
    std::chrono::steady_clock::time_point lastTraffic;
    bool open = true;
};

ScpiServer::ScpiServer(asio::io_context& context, const CommandTree& tree, Instrument& served,
                       ServerLimits bounds)
    : io(context)
    , commands(tree)
    , instrument(served)
    , limits(bounds)
    , acceptor(context)
    , acceptRetry(context) {}

ScpiServer::~ScpiServer() {
    stop();
}

asio::ip::tcp::endpoint ScpiServer::listen(const asio::ip::tcp::endpoint& endpoint) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    if (endpoint.port() == 0) {
        bindFreePort(endpoint, io, acceptor);
    } else {
        acceptor.bind(endpoint);
    }
    acceptor.listen();
    accept();
    return acceptor.local_endpoint();
}

void ScpiServer::stop() {
    stopped = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    // close() removes each connection from the list.
    while (!connections.empty()) {
        const std::shared_ptr<Connection> connection = connections.back();
        connection->close("the server stops");
    }
}

void ScpiServer::accept() {
    acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
        if (stopped) {
            return;
        }
        if (error) {
            instrument.log("server", "accepting a connection failed: " + error.message());
            retryAccept();
            return;
        }
        accepted(std::move(socket));
        if (connections.size() >= limits.maxClients) {
            refuseConnections();
        } else {
            accept();
        }
    });
}

void ScpiServer::accepted(asio::ip::tcp::socket socket) {
    asio::error_code peerError;
    const auto peerEndpoint = socket.remote_endpoint(peerError);
    const std::string peer = peerError ? "unknown peer" : endpointText(peerEndpoint);
    // Replies go out as soon as they are made: a pipelining client would
    // otherwise wait for a delayed acknowledgement.
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    keepAlive(socket);
    auto connection = std::make_shared<Connection>(*this, std::move(socket), peer);
    connections.push_back(connection);
    connection->start();
}

// A listening socket shut for reading stops listening and keeps its address:
// the system answers connections with a refusal, which clients report at
// once, until listen() opens it again. Clients that came in the meantime and
// were not yet accepted are reset, which they report at once too.
void ScpiServer::refuseConnections() {
    full = true;
    if (::shutdown(acceptor.native_handle(), SHUT_RD) != 0) {
        instrument.log("server", "cannot refuse new connections (" +
                                     std::system_category().message(errno) +
                                     "); they wait until a client leaves");
        return;
    }
    refusing = true;
    instrument.log("server", "refusing new connections: " + std::to_string(connections.size()) +
                                 " clients connected (--max-clients " +
                                 std::to_string(limits.maxClients) + ")");
}

void ScpiServer::acceptAgain() {
    acceptRetry.cancel();
    if (refusing) {
        if (::listen(acceptor.native_handle(), SOMAXCONN) != 0) {
            instrument.log("server", "accepting a connection failed: " +
                                         std::system_category().message(errno));
            retryAccept();
            return;
        }
        refusing = false;
        instrument.log("server", "accepting new connections again");
    }
    full = false;
    accept();
}

void ScpiServer::retryAccept() {
    acceptRetry.expires_after(kAcceptRetry);
    acceptRetry.async_wait([this](asio::error_code waitError) {
        if (waitError || stopped) {
            return;
        }
        if (full) {
            acceptAgain();
        } else {
            accept();
        }
    });
}

void ScpiServer::remove(const Connection* connection) {
    const auto it =
        std::find_if(connections.begin(), connections.end(),
                     [connection](const auto& held) { return held.get() == connection; });
    if (it != connections.end()) {
        connections.erase(it);
    }
    if (full && !stopped && connections.size() < limits.maxClients) {
        acceptAgain();
    }
}

} // namespace brenlow::server
