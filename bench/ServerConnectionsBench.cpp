// brenlow serve's connections under load, in server_bench beside its round
// trips, each figure beside its floor in the same run:
//  - Connections/Throughput/clients:N: N clients at once, each sending
//    rounds of 100 MEAS:FREQ? (@20) in one write and reading their replies,
//    against Connections/ThroughputFloor/clients:N, the same clients against
//    a bare one-thread Asio server that makes the query's driver call for
//    each line and answers a reply of the real reply's length;
//  - Connections/HalfClosedMemory/queries:Q: the process's resident memory
//    before and after Q queries from 8 clients that each write their share
//    at once, half-close and read every reply, their input left waiting by
//    the server while their replies pile up.
#include "card/LineCounts.h"

#include "bench/CountedLoop.h"
#include "bench/LoopbackSocket.h"
#include "bench/ResidentMemory.h"
#include "bench/server/BenchServer.h"

#include <asio/post.hpp>
#include <asio/write.hpp>
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kQueriesPerRound = 100;
constexpr int kRounds = 10;
constexpr long kBatch = 1000;
const std::string kQuery = "MEAS:FREQ? (@20)\n";

// The floor: one thread, one read at a time per connection, the driver call
// of each line's query and a reply of the real reply's length.
class FloorServer {
public:
    explicit FloorServer(std::size_t replyBytes)
        : reply(std::string(replyBytes - 1, '0') + "\n")
        , acceptor(io, {asio::ip::make_address("127.0.0.1"), 0}) {
        port = acceptor.local_endpoint().port();
        accept();
        loop = std::thread([this] { io.run(); });
    }
    ~FloorServer() {
        asio::post(io, [this] { io.stop(); });
        loop.join();
    }

    uint16_t port = 0;

private:
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(asio::ip::tcp::socket connected, const std::string& answer)
            : socket(std::move(connected))
            , reply(answer) {}

        void read() {
            socket.async_read_some(asio::buffer(input), [self = shared_from_this()](
                                                            asio::error_code error, std::size_t n) {
                if (error) {
                    return;
                }
                self->output.clear();
                for (std::size_t i = 0; i < n; ++i) {
                    if (self->input[i] == '\n') {
                        benchmark::DoNotOptimize(brenlow::readLineCounts(0, 20));
                        self->output += self->reply;
                    }
                }
                asio::async_write(self->socket, asio::buffer(self->output),
                                  [self](asio::error_code writeError, std::size_t) {
                                      if (!writeError) {
                                          self->read();
                                      }
                                  });
            });
        }

        asio::ip::tcp::socket socket;
        const std::string& reply;
        std::array<char, 4096> input{};
        std::string output;
    };

    void accept() {
        acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error) {
                return;
            }
            socket.set_option(asio::ip::tcp::no_delay(true));
            std::make_shared<Connection>(std::move(socket), reply)->read();
            accept();
        });
    }

    const std::string reply;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    std::thread loop;
};

// clients clients at once, each kRounds rounds of kQueriesPerRound queries;
// under callgrind the loop's instructions, the clients' and the server's
// threads together, are dumped as "<kind>_<clients>/<iterations>".
void throughput(benchmark::State& state, uint16_t port, const std::string& kind) {
    const int clients = static_cast<int>(state.range(0));
    std::string round;
    for (int i = 0; i < kQueriesPerRound; ++i) {
        round += kQuery;
    }
    std::vector<int> sockets;
    for (int i = 0; i < clients; ++i) {
        sockets.push_back(connectTo(port));
    }
    {
        const CountedLoop counted(kind + "_" + std::to_string(clients) + "/" +
                                  std::to_string(state.max_iterations));
        for (auto _ : state) {
            std::vector<std::thread> running;
            for (const int fd : sockets) {
                running.emplace_back([fd, &round] {
                    for (int r = 0; r < kRounds; ++r) {
                        sendAll(fd, round);
                        receiveLines(fd, kQueriesPerRound);
                    }
                });
            }
            for (auto& thread : running) {
                thread.join();
            }
        }
    }
    for (const int fd : sockets) {
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * clients * kRounds * kQueriesPerRound);
}

void BM_Throughput(benchmark::State& state) {
    throughput(state, benchServer().port, "server");
}
BENCHMARK(BM_Throughput)
    ->Name("Connections/Throughput")
    ->ArgName("clients")
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->UseRealTime();

void BM_ThroughputFloor(benchmark::State& state) {
    FloorServer floor(benchServer().replyBytes(kQuery));
    throughput(state, floor.port, "floor");
}
BENCHMARK(BM_ThroughputFloor)
    ->Name("Connections/ThroughputFloor")
    ->ArgName("clients")
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->UseRealTime();

// Each client writes its share on a thread of its own (the server stops
// taking it while the replies wait) and reads every reply until the server
// closes.
// The client's own memory stays the same whatever its share: it writes one
// batch over and over.
void halfClosingClient(uint16_t port, long queries) {
    const int fd = connectTo(port);
    std::string batch;
    for (long i = 0; i < kBatch; ++i) {
        batch += kQuery;
    }
    std::thread sender([fd, &batch, queries] {
        for (long sent = 0; sent < queries; sent += kBatch) {
            sendAll(fd, std::string_view(batch).substr(
                            0, kQuery.size() *
                                   static_cast<std::size_t>(std::min(kBatch, queries - sent))));
        }
        ::shutdown(fd, SHUT_WR);
    });
    std::array<char, 65536> buffer{};
    long replies = 0;
    for (ssize_t got = 0; (got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
        replies += std::count(buffer.begin(), buffer.begin() + got, '\n');
    }
    sender.join();
    ::close(fd);
    if (replies != queries) {
        std::abort();
    }
}

void BM_HalfClosedMemory(benchmark::State& state) {
    constexpr int kClients = 8;
    const long queries = state.range(0);
    const uint16_t port = benchServer().port;
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        before = residentKib();
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back(halfClosingClient, port, queries / kClients);
        }
        for (auto& client : clients) {
            client.join();
        }
        after = residentKib();
    }
    state.counters["queries"] = static_cast<double>(queries);
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_after_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_HalfClosedMemory)
    ->Name("Connections/HalfClosedMemory")
    ->ArgName("queries")
    ->Arg(8000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
