// brenlow serve's costs over loopback, each beside its floor in the same run:
//  - round trips of MEAS:FREQ? for one line and for all 24, and of the
//    counter model's READ? for all 24, each against the same driver calls
//    made by a bare loopback echo of the same bytes (one read of the
//    request, one write of a reply of the real reply's length);
//  - the one-line round trip while another client dribbles a line one byte
//    a second, against the round trip alone;
//  - the process's resident memory before and after 10^3 and 10^6 queries
//    on one connection, pipelined a thousand at a time, of MEAS:FREQ? and
//    of the counter model with the status and error queries;
//  - MEAS:FREQ? (@0:23) with the limit test on every line (100 kHz ± 1 %)
//    against the same query without it, as a session's execution and as a
//    round trip;
//  - queries a second from 1, 2, 4 and 8 clients at once
//    (server/ThroughputBench.cpp), and the instructions of a query and of
//    a round trip that bench/server_instructions.sh counts
//    (server/InstructionsBench.cpp).
// The server runs in this process on a thread of its own, on the simulated
// driver with cards private to the process.
#include "card/LineCounts.h"
#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "bench/LoopbackSocket.h"
#include "bench/ResidentMemory.h"
#include "bench/RunBenchmarks.h"
#include "bench/server/BenchServer.h"
#include "bench/server/EchoFloor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using brenlow::server::CardSession;
using brenlow::server::CommandTree;
using brenlow::server::Instrument;
using brenlow::server::ScpiSession;

BenchServer& server() {
    return benchServer();
}

// The requests whose round trips are measured, and the lines each reads.
struct Request {
    const char* line;
    int firstLine;
    int lines;
};
constexpr std::array<Request, 3> kRequests{{
    {"MEAS:FREQ? (@20)\n", 20, 1},
    {"MEAS:FREQ? (@0:23)\n", 0, 24},
    {"READ? (@0:23)\n", 0, 24},
}};

const Request& requestOf(benchmark::State& state) {
    const Request& request = kRequests.at(static_cast<std::size_t>(state.range(0)));
    std::string label(request.line);
    label.pop_back();
    state.SetLabel(label);
    return request;
}

void readLines(const Request& request) {
    for (int line = request.firstLine; line < request.firstLine + request.lines; ++line) {
        benchmark::DoNotOptimize(brenlow::readLineCounts(0, line));
    }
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
    const Request& request = requestOf(state);
    const int fd = connectTo(server().port);
    roundTrips(state, fd, request.line);
    ::close(fd);
}
BENCHMARK(BM_RoundTrip)->ArgName("request")->DenseRange(0, 2)->UseRealTime();

// The floor: a loopback echo that makes the server's driver calls for the
// request and answers the real reply's number of bytes.
void BM_RoundTripFloor(benchmark::State& state) {
    const Request& request = requestOf(state);
    EchoFloor echo(server().replyBytes(request.line), [&request] { readLines(request); });
    const int fd = connectTo(echo.port);
    roundTrips(state, fd, request.line);
    ::close(fd);
}
BENCHMARK(BM_RoundTripFloor)->ArgName("request")->DenseRange(0, 2)->UseRealTime();

// Without sockets: a session's execution of the request against the driver
// calls alone, to show where a round trip's time over its floor goes.
void BM_SessionExecute(benchmark::State& state) {
    const Request& request = requestOf(state);
    Instrument instrument(0, false, "bench", [](const std::string&) {});
    const CommandTree commands = brenlow::server::cardCommandTree();
    CardSession card(instrument);
    ScpiSession session(commands, card, "bench");
    std::string line = request.line;
    line.pop_back();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.execute(line));
    }
}
BENCHMARK(BM_SessionExecute)->ArgName("request")->DenseRange(0, 2);

void BM_DriverCalls(benchmark::State& state) {
    const Request& request = requestOf(state);
    for (auto _ : state) {
        readLines(request);
    }
}
BENCHMARK(BM_DriverCalls)->ArgName("request")->DenseRange(0, 2);

// The limit test on every line: what a test executive sends once before
// its readings.
constexpr const char* kLimitsOn = "CALC:LIM:LOW 99 kHz,(@0:23);UPP 101 kHz,(@0:23);STAT ON,(@0:23)";

// MEAS:FREQ? (@0:23) with the limit test on (range(0) = 1) or off, the
// floor, in one run.
void BM_SessionExecuteLimits(benchmark::State& state) {
    const bool on = state.range(0) == 1;
    state.SetLabel(on ? "MEAS:FREQ? (@0:23), limits on every line" : "MEAS:FREQ? (@0:23), floor");
    Instrument instrument(0, false, "bench", [](const std::string&) {});
    const CommandTree commands = brenlow::server::cardCommandTree();
    CardSession card(instrument);
    ScpiSession session(commands, card, "bench");
    if (on) {
        session.execute(kLimitsOn);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.execute("MEAS:FREQ? (@0:23)"));
    }
}
BENCHMARK(BM_SessionExecuteLimits)->ArgName("limits")->DenseRange(0, 1);

void BM_RoundTripLimits(benchmark::State& state) {
    const bool on = state.range(0) == 1;
    state.SetLabel(on ? "MEAS:FREQ? (@0:23), limits on every line" : "MEAS:FREQ? (@0:23), floor");
    const int fd = connectTo(server().port);
    if (on) {
        sendAll(fd, std::string(kLimitsOn) + ";*OPC?\n");
        receiveLines(fd, 1);
    }
    roundTrips(state, fd, kRequests[1].line);
    ::close(fd);
}
BENCHMARK(BM_RoundTripLimits)->ArgName("limits")->DenseRange(0, 1)->UseRealTime();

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
    roundTrips(state, fd, kRequests[0].line);
    ::close(fd);
}
BENCHMARK(BM_RoundTripBesideDribbler)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RoundTrip)->Name("BM_RoundTripAlone")->Arg(0)->UseRealTime()->MinTime(2.0);

// Resident memory before and after range(0) queries on one connection:
// MEAS:FREQ? alone, or (range(1) = 1) the counter model's READ? with the
// status byte, the questionable event and the error queue each time.
void BM_QueriesMemory(benchmark::State& state) {
    constexpr int kBatch = 1000;
    const bool counterModel = state.range(1) == 1;
    const std::string line =
        counterModel ? "READ? (@20);*STB?;:STAT:QUES?;:SYST:ERR?\n" : "MEAS:FREQ? (@20)\n";
    state.SetLabel(line.substr(0, line.size() - 1));
    std::string batch;
    for (int i = 0; i < kBatch; ++i) {
        batch += line;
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
    ->ArgNames({"queries", "counter"})
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    return runBenchmarks(argc, argv);
}
