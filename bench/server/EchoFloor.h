// The floors of the server's benchmarks: bare loopback echoes that answer
// each request line with a reply of the real reply's length after making
// the driver calls the server makes for it, on 127.0.0.1 and a port the
// system chose.
#pragma once

#include "bench/LoopbackSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class EchoFloor {
public:
    // clients: served one at a time (1, blocking reads) or together (more:
    // one poll() loop on one thread, as the server has one io_context
    // thread).
    EchoFloor(std::size_t replyBytes, std::function<void()> driverCalls, int clients = 1)
        : reply(std::string(replyBytes - 1, '0') + "\n")
        , calls(std::move(driverCalls)) {
        port = listener.port;
        loop = std::thread([this, clients] { clients == 1 ? serveOne() : serveMany(); });
    }
    ~EchoFloor() {
        stopping = true;
        ::close(connectTo(port));
        loop.join();
    }
    EchoFloor(const EchoFloor&) = delete;
    EchoFloor& operator=(const EchoFloor&) = delete;

    uint16_t port = 0;

private:
    int acceptOne() const {
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }

    // Whether the connection is still open.
    bool answer(int fd) {
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        for (ssize_t at = 0; at < got; ++at) {
            if (buffer[at] == '\n') {
                calls();
                sendAll(fd, reply);
            }
        }
        return true;
    }

    void serveOne() {
        while (!stopping) {
            const int fd = acceptOne();
            while (!stopping && answer(fd)) {
            }
            ::close(fd);
        }
    }

    void serveMany() {
        std::vector<pollfd> fds{{listener.fd, POLLIN, 0}};
        while (!stopping) {
            ::poll(fds.data(), fds.size(), -1);
            for (std::size_t i = fds.size(); i-- > 1;) {
                if (fds[i].revents != 0 && !answer(fds[i].fd)) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                }
            }
            if ((fds[0].revents & POLLIN) != 0) {
                fds.push_back({acceptOne(), POLLIN, 0});
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            ::close(fds[i].fd);
        }
    }

    const std::string reply;
    const std::function<void()> calls;
    const LoopbackListener listener;
    std::atomic<bool> stopping = false;
    std::thread loop;
};
