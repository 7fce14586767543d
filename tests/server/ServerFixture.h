// The SCPI server on 127.0.0.1 and a port the system chose, its loop on a
// thread of its own, against the scripted fake driver; the log is kept for
// the tests.
#pragma once

#include "server/CardCommands.h"
#include "server/ScpiServer.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"

#include <asio/post.hpp>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ServerFixture {
public:
    explicit ServerFixture(bool allowWrites, brenlow::server::ServerLimits limits = {})
        : instrument(0, allowWrites, brenlow::kVersion,
                     [this](const std::string& line) {
                         std::lock_guard lock(logMutex);
                         log.push_back(line);
                     })
        , server(io, commands, instrument, limits) {
        port = server.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~ServerFixture() {
        asio::post(io, [this] { server.stop(); });
        loop.join();
    }

    // Runs f on the server's thread, so the fake's records are read safely.
    template <typename F> auto onServer(F f) {
        std::packaged_task<decltype(f())()> task(f);
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex);
        return log;
    }

    // Whether a line holding text is logged within patience.
    bool logHas(std::string_view text,
                std::chrono::milliseconds patience = std::chrono::milliseconds(2000)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            for (const auto& line : logLines()) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    uint16_t port = 0;

private:
    std::mutex logMutex;
    std::vector<std::string> log;
    asio::io_context io;
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    brenlow::server::Instrument instrument;
    brenlow::server::ScpiServer server;
    std::thread loop;
};

// One card, whose line 20 runs at 100 kHz.
inline void scriptCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    fake::script().reads[0x1500 + 0x1C] = 1250;
}
