// The socket side of the SCPI server: accepts connections on one address,
// cuts each connection's bytes into lines for its session and sends the
// replies back. Every bound is here: line length, clients, idle time and
// the replies a client leaves unread. Runs on one io_context thread, so the
// sessions reach the card one command at a time.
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

struct ServerLimits {
    std::size_t maxClients = 4;
    // No input for this long closes a connection; zero never does.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(120);
    // A longer line is dropped whole with -363.
    std::size_t maxLineBytes = 4096;
    // Replies queued for a client that does not read them; above this the
    // connection is closed, so it cannot hold the server's memory.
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
    // becomes the one the system chose). Throws std::system_error when the
    // address cannot be bound.
    asio::ip::tcp::endpoint listen(const asio::ip::tcp::endpoint& endpoint);

    // Stops accepting and closes every connection; the io_context then runs
    // out of work.
    void stop();

    std::size_t connectionCount() const { return connections.size(); }

private:
    class Connection;

    void accept();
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
    bool stopped = false;
};

} // namespace brenlow::server
