// The socket side of the SCPI server: accepts connections on one address,
// cuts each connection's bytes into lines for its session and sends the
// replies back. Every bound is here: line length, clients, the time a line
// may take, idle time and the replies a client leaves unread. Runs on one
// io_context thread, so the sessions reach the card one command at a time.
#pragma once

#include "server/CommandTree.h"
#include "server/Instrument.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace brenlow::server {

// TCP keep-alive on every connection: a peer that answers nothing for
// kKeepAliveIdle plus kKeepAliveCount probes kKeepAliveInterval apart (two
// minutes in all) is gone (powered off, unplugged), and its connection is
// closed. A live client is never closed for being quiet: its system answers
// the probes.
inline constexpr auto kKeepAliveIdle = std::chrono::seconds(60);
inline constexpr auto kKeepAliveInterval = std::chrono::seconds(10);
inline constexpr int kKeepAliveCount = 6;

struct ServerLimits {
    // Connections at once. While this many are open the port refuses new
    // ones (connection refused), so a client over the limit learns it at its
    // first call instead of waiting for replies that never come.
    std::size_t maxClients = 8;
    // No bytes either way (no input, no reply taken) for this long closes a
    // connection; zero never does.
    std::chrono::milliseconds idleTimeout{0};
    // A line started and not ended by its LF within this long closes the
    // connection, so a client that trickles bytes cannot hold a slot; zero
    // never does. Whole lines are never cut, however slowly they come.
    std::chrono::milliseconds lineTimeout = std::chrono::seconds(60);
    // A longer line is dropped whole with -363.
    std::size_t maxLineBytes = 4096;
    // Replies waiting for a client beyond what its socket holds; above this
    // the server reads no more of its input until it takes them, as an
    // instrument stops reading when its output queue is full.
    std::size_t maxUnreadBytes = 256 * 1024;
};

class ScpiServer {
public:
    // Each connection's session runs commands, a tree for sessions with the
    // card (cardCommandTree()); commands and instrument outlive the server.
    ScpiServer(asio::io_context& io, const CommandTree& commands, Instrument& instrument,
               ServerLimits limits);
    ~ScpiServer();
    ScpiServer(const ScpiServer&) = delete;
    ScpiServer& operator=(const ScpiServer&) = delete;

    // Binds and starts accepting; the endpoint listened on (a port of 0
    // becomes the one the system chose, held from then on). Throws
    // std::system_error when the address cannot be bound.
    asio::ip::tcp::endpoint listen(const asio::ip::tcp::endpoint& endpoint);

    // Stops accepting and closes every connection; the io_context then runs
    // out of work.
    void stop();

    std::size_t connectionCount() const { return connections.size(); }

private:
    class Connection;

    void accept();
    void accepted(asio::ip::tcp::socket socket);
    void refuseConnections();
    void acceptAgain();
    void retryAccept();
    void remove(const Connection* connection);

    asio::io_context& io;
    const CommandTree& commands;
    Instrument& instrument;
    ServerLimits limits;
    asio::ip::tcp::acceptor acceptor;
    // Waits a moment after a failed accept (out of descriptors) before the
    // next, so the loop does not spin.
    asio::steady_timer acceptRetry;
    std::vector<std::shared_ptr<Connection>> connections;
    // At the limit no connection is accepted; the socket is then bound but
    // not listening, so the system refuses connections.
    bool full = false;
    bool refusing = false;
    bool stopped = false;
};

} // namespace brenlow::server
