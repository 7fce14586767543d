// brenlow serve's SCPI port in the benchmark's process: the server on
// 127.0.0.1 and a port the system chose, its loop on a thread of its own,
// on the simulated driver; and reading a client's replies.
#pragma once

#include "server/CardCommands.h"
#include "server/Instrument.h"
#include "server/ScpiServer.h"

#include "bench/LoopbackSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

// Reads until `lines` LFs have come; the bytes read.
inline std::size_t receiveLines(int fd, std::size_t lines) {
    std::size_t total = 0;
    char buffer[65536];
    while (lines > 0) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            std::abort();
        }
        total += static_cast<std::size_t>(got);
        for (ssize_t i = 0; i < got; ++i) {
            lines -= buffer[i] == '\n' ? 1 : 0;
        }
    }
    return total;
}

class BenchServer {
public:
    BenchServer()
        : instrument(0, false, "bench", [](const std::string&) {})
        , server(io, commands, instrument, limits()) {
        port = server.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~BenchServer() {
        asio::post(io, [this] { server.stop(); });
        loop.join();
    }

    // No idle timeout; room for the most clients a benchmark opens at once.
    static brenlow::server::ServerLimits limits() {
        brenlow::server::ServerLimits bounds;
        bounds.idleTimeout = std::chrono::milliseconds(0);
        bounds.maxClients = 16;
        return bounds;
    }

    // The bytes of the reply to one request line, as the server makes it.
    std::size_t replyBytes(const std::string& request) const {
        const int fd = connectTo(port);
        sendAll(fd, request);
        const std::size_t bytes = receiveLines(fd, 1);
        ::close(fd);
        return bytes;
    }

    uint16_t port = 0;

private:
    asio::io_context io;
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    brenlow::server::Instrument instrument;
    brenlow::server::ScpiServer server;
    std::thread loop;
};

// The one server every benchmark of the program uses.
inline BenchServer& benchServer() {
    static BenchServer instance;
    return instance;
}
