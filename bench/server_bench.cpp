// brenlow serve's costs over loopback, each beside its floor in the same run:
//  - a MEAS:FREQ? round trip for one line and for all 24, against the same
//    driver calls made by a bare loopback echo of the same bytes (one read
//    of the request, one write of a reply of the real reply's length);
//  - the one-line round trip while another client dribbles a line one byte
//    a second, against the round trip alone;
//  - the process's resident memory before and after 10^3 and 10^6 queries
//    on one connection, pipelined a thousand at a time.
// The server runs in this process on a thread of its own, on the simulated
// driver with cards private to the process.
#include "card/LineCounts.h"
#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiServer.h"
#include "server/ScpiSession.h"

#include "bench/LoopbackSocket.h"
#include "bench/ResidentMemory.h"
#include "bench/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using brenlow::server::CardSession;
using brenlow::server::CommandTree;
using brenlow::server::Instrument;
using brenlow::server::ScpiServer;
using brenlow::server::ScpiSession;

// Reads until `lines` LFs have come; the bytes read.
std::size_t receiveLines(int fd, std::size_t lines) {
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

// The server on 127.0.0.1 and a port the system chose.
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

    static brenlow::server::ServerLimits limits() {
        brenlow::server::ServerLimits bounds;
        bounds.idleTimeout = std::chrono::milliseconds(0);
        return bounds;
    }

    uint16_t port = 0;

private:
    asio::io_context io;
    const CommandTree commands = brenlow::server::cardCommandTree();
    Instrument instrument;
    ScpiServer server;
    std::thread loop;
};

BenchServer& server() {
    static BenchServer instance;
    return instance;
}

std::string query(int lines) {
    return lines == 1 ? "MEAS:FREQ? (@20)\n" : "MEAS:FREQ? (@0:23)\n";
}

void roundTrips(benchmark::State& state, int fd, const std::string& request) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        sendAll(fd, request);
        bytes += receiveLines(fd, 1);
    }
    state.counters["reply_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_RoundTrip(benchmark::State& state) {
    const int fd = connectTo(server().port);
    roundTrips(state, fd, query(static_cast<int>(state.range(0))));
    ::close(fd);
}
BENCHMARK(BM_RoundTrip)->ArgName("lines")->Arg(1)->Arg(24)->UseRealTime();

// The floor: a loopback echo that makes the server's driver calls for the
// request and answers the real reply's number of bytes.
void BM_RoundTripFloor(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string request = query(lines);
    std::size_t replyBytes = 0;
    {
        const int fd = connectTo(server().port);
        sendAll(fd, request);
        replyBytes = receiveLines(fd, 1);
        ::close(fd);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::string reply(replyBytes - 1, '0');
        const std::string replyLine = reply + "\n";
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            if (lines == 1) {
                benchmark::DoNotOptimize(brenlow::readLineCounts(0, 20));
            } else {
                for (int line = 0; line < 24; ++line) {
                    benchmark::DoNotOptimize(brenlow::readLineCounts(0, line));
                }
            }
            sendAll(fd, replyLine);
        }
        ::close(fd);
    });
    const int fd = connectTo(ntohs(address.sin_port));
    roundTrips(state, fd, request);
    ::close(fd);
    echo.join();
    ::close(listener);
}
BENCHMARK(BM_RoundTripFloor)->ArgName("lines")->Arg(1)->Arg(24)->UseRealTime();

// Without sockets: a session's execution of the query against the driver
// calls alone, to show where a round trip's time over its floor goes.
void BM_SessionExecute(benchmark::State& state) {
    Instrument instrument(0, false, "bench", [](const std::string&) {});
    const CommandTree commands = brenlow::server::cardCommandTree();
    CardSession card(instrument);
    ScpiSession session(commands, card, "bench");
    std::string request = query(static_cast<int>(state.range(0)));
    request.pop_back();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.execute(request));
        session.errors().clear();
    }
}
BENCHMARK(BM_SessionExecute)->ArgName("lines")->Arg(1)->Arg(24);

void BM_DriverCalls(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int line = lines == 1 ? 20 : 0; line < (lines == 1 ? 21 : 24); ++line) {
            benchmark::DoNotOptimize(brenlow::readLineCounts(0, line));
        }
    }
}
BENCHMARK(BM_DriverCalls)->ArgName("lines")->Arg(1)->Arg(24);

// Another client sends a line one byte a second for as long as it runs.
class Dribbler {
public:
    Dribbler()
        : fd(connectTo(server().port)) {
        thread = std::thread([this] {
            const std::string line = "*OPC?" + std::string(4000, ' ');
            std::unique_lock lock(mutex);
            for (std::size_t i = 0; !stop; i = (i + 1) % line.size()) {
                sendAll(fd, std::string_view(line).substr(i, 1));
                woken.wait_for(lock, std::chrono::seconds(1), [this] { return stop; });
            }
        });
    }
    ~Dribbler() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        woken.notify_all();
        thread.join();
        ::close(fd);
    }

private:
    int fd;
    std::mutex mutex;
    std::condition_variable woken;
    bool stop = false;
    std::thread thread;
};

void BM_RoundTripBesideDribbler(benchmark::State& state) {
    Dribbler dribbler;
    const int fd = connectTo(server().port);
    roundTrips(state, fd, query(1));
    ::close(fd);
}
BENCHMARK(BM_RoundTripBesideDribbler)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RoundTrip)->Name("BM_RoundTripAlone")->Arg(1)->UseRealTime()->MinTime(2.0);

// Resident memory before and after range(0) queries on one connection.
void BM_QueriesMemory(benchmark::State& state) {
    constexpr int kBatch = 1000;
    std::string batch;
    for (int i = 0; i < kBatch; ++i) {
        batch += "MEAS:FREQ? (@20)\n";
    }
    const long queries = state.range(0);
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        const int fd = connectTo(server().port);
        before = residentKib();
        for (long sent = 0; sent < queries; sent += kBatch) {
            sendAll(fd, batch);
            receiveLines(fd, kBatch);
        }
        after = residentKib();
        ::close(fd);
    }
    state.counters["queries"] = static_cast<double>(queries);
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_after_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_QueriesMemory)
    ->ArgName("queries")
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    return runBenchmarks(argc, argv);
}
