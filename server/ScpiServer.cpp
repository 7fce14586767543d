#include "server/ScpiServer.h"

#include "server/CardSession.h"
#include "server/Endpoint.h"
#include "server/ScpiSession.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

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

} // namespace

class ScpiServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ScpiServer& owner, asio::ip::tcp::socket connected, std::string peer)
        : server(owner)
        , socket(std::move(connected))
        , idleTimer(server.io)
        , card(server.instrument)
        , session(server.commands, card, std::move(peer))
        , lastInput(std::chrono::steady_clock::now()) {}

    void start() {
        server.instrument.log(session.peer(), "connection opened");
        readSome();
        armIdleTimer(server.limits.idleTimeout);
    }

    void close(const std::string& reason) {
        if (!open) {
            return;
        }
        open = false;
        server.instrument.log(session.peer(), "connection closed (" + reason + ")");
        asio::error_code ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        idleTimer.cancel();
        server.remove(this);
    }

private:
    void readSome() {
        socket.async_read_some(asio::buffer(input), [self = shared_from_this()](
                                                        asio::error_code error, std::size_t bytes) {
            self->received(error, bytes);
        });
    }

    void received(asio::error_code error, std::size_t bytes) {
        if (!open) {
            return;
        }
        if (error) {
            close(error == asio::error::eof ? "by the client" : error.message());
            return;
        }
        lastInput = std::chrono::steady_clock::now();
        consume(std::string_view(input.data(), bytes));
        if (open) {
            readSome();
        }
    }

    // Cuts the bytes into lines at LF and runs each; a line over the limit is
    // dropped up to and with its LF, however many reads it spans.
    void consume(std::string_view bytes) {
        while (open && !bytes.empty()) {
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
                return;
            }
            bytes.remove_prefix(end + 1);
            if (discarding) {
                discarding = false;
                continue;
            }
            std::string reply = session.execute(line);
            line.clear();
            if (!reply.empty()) {
                send(std::move(reply));
            }
        }
    }

    void send(std::string reply) {
        unreadBytes += reply.size();
        if (unreadBytes > server.limits.maxUnreadBytes) {
            close("more than " + std::to_string(server.limits.maxUnreadBytes) +
                  " bytes of replies not read");
            return;
        }
        output.push_back(std::move(reply));
        if (output.size() == 1) {
            writeFront();
        }
    }

    void writeFront() {
        asio::async_write(socket, asio::buffer(output.front()),
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              self->written(error);
                          });
    }

    void written(asio::error_code error) {
        if (!open) {
            return;
        }
        if (error) {
            close(error.message());
            return;
        }
        unreadBytes -= output.front().size();
        output.pop_front();
        if (!output.empty()) {
            writeFront();
        }
    }

    // The timer is not moved on every read; when it fires early it waits
    // for the rest of the idle time since the last input.
    void armIdleTimer(std::chrono::steady_clock::duration wait) {
        if (server.limits.idleTimeout.count() == 0) {
            return;
        }
        idleTimer.expires_after(wait);
        idleTimer.async_wait([self = shared_from_this()](asio::error_code error) {
            if (error || !self->open) {
                return;
            }
            const auto idle = std::chrono::steady_clock::now() - self->lastInput;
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
    CardSession card;
    ScpiSession session;
    std::array<char, kReadChunk> input{};
    std::string line;
    bool discarding = false;
    std::deque<std::string> output;
    std::size_t unreadBytes = 0;
    std::chrono::steady_clock::time_point lastInput;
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
    acceptor.bind(endpoint);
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
            acceptRetry.expires_after(kAcceptRetry);
            acceptRetry.async_wait([this](asio::error_code waitError) {
                if (!waitError && !stopped) {
                    accept();
                }
            });
            return;
        }
        asio::error_code peerError;
        const auto peerEndpoint = socket.remote_endpoint(peerError);
        const std::string peer = peerError ? "unknown peer" : endpointText(peerEndpoint);
        if (connections.size() >= limits.maxClients) {
            instrument.log(peer, "connection refused: " + std::to_string(connections.size()) +
                                     " clients already connected (--max-clients " +
                                     std::to_string(limits.maxClients) + ")");
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            // Replies go out as soon as they are made: a pipelining client
            // would otherwise wait for a delayed acknowledgement.
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            auto connection = std::make_shared<Connection>(*this, std::move(socket), peer);
            connections.push_back(connection);
            connection->start();
        }
        accept();
    });
}

void ScpiServer::remove(const Connection* connection) {
    const auto it =
        std::find_if(connections.begin(), connections.end(),
                     [connection](const auto& held) { return held.get() == connection; });
    if (it != connections.end()) {
        connections.erase(it);
    }
}

} // namespace brenlow::server
