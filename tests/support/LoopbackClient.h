// A blocking client socket on 127.0.0.1 whose reads give up after two
// seconds, for the server tests that speak raw bytes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class LoopbackClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer, so that a client
    // that reads nothing fills up soon.
    explicit LoopbackClient(uint16_t port, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) {
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        connectError = connected ? 0 : errno;
    }
    ~LoopbackClient() { ::close(fd); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Sends as much of bytes as the server takes until it has taken nothing
    // for `patience`; the number of bytes taken.
    std::size_t sendUntilRefused(std::string_view bytes, std::chrono::milliseconds patience) {
        std::size_t taken = 0;
        while (taken < bytes.size()) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, static_cast<int>(patience.count())) != 1) {
                break;
            }
            const ssize_t sent =
                ::send(fd, bytes.data() + taken, bytes.size() - taken, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                break;
            }
            taken += sent > 0 ? static_cast<std::size_t>(sent) : 0;
        }
        return taken;
    }

    // Sends nothing more (a half close): the server sees the end of input.
    void shutdownSending() { ::shutdown(fd, SHUT_WR); }

    // This end's port, as the server's log names the peer.
    uint16_t localPort() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

    // Reads until `lines` LFs came, the peer closed or two seconds passed.
    std::string receiveLines(int lines) {
        std::string text;
        while (std::count(text.begin(), text.end(), '\n') < lines) {
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // One line, up to and with its LF.
    std::string receiveLine() {
        std::string line;
        char byte = 0;
        while (line.find('\n') == std::string::npos && ::recv(fd, &byte, 1, 0) == 1) {
            line += byte;
        }
        return line;
    }

    // Until the server closes, `patience` quiet reads of two seconds each.
    std::string receiveAll(int patience = 1) {
        std::string text;
        for (int quiet = 0; quiet < patience;) {
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed = true;
                break;
            }
            if (got < 0) {
                ++quiet;
                continue;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // True when the server closed the connection (end of file or reset).
    bool closedByServer() {
        char byte = 0;
        return ::recv(fd, &byte, 1, 0) == 0 || errno == ECONNRESET;
    }

    bool connected = false;
    // errno of a failed connect.
    int connectError = 0;
    bool closed = false; // set by receiveAll when the server closed

private:
    int fd = -1;
};
