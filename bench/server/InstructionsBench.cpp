// The instructions of the server's goals, for bench/server_instructions.sh:
// under `valgrind --tool=callgrind --instr-atstart=no` each loop below is
// counted alone, one dump each, named by what it ran.
//  - execute_<n>: a session running request n of the round trips
//    (MEAS:FREQ? (@20), MEAS:FREQ? (@0:23), READ? (@0:23)), against
//    execute_floor_<n>: the same driver calls and the same reply bytes
//    written with std::to_chars;
//  - execute_limits_on: a session running MEAS:FREQ? (@0:23) with the limit
//    test on every line, against execute_limits_off: the same without it;
//  - round_trip_<n>: the request's round trips over loopback through the
//    server (both threads, the client's too), against round_trip_floor_<n>:
//    the same round trips through the bare echo.
// Outside valgrind the client requests cost a few instructions and do
// nothing.
#include "card/LineCounts.h"
#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "bench/CountedLoop.h"
#include "bench/LoopbackSocket.h"
#include "bench/server/BenchServer.h"
#include "bench/server/EchoFloor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <charconv>
#include <string>

namespace {

// The runs each count is divided by.
constexpr int kExecutions = 2000;
constexpr int kRoundTrips = 500;

struct Request {
    const char* line;
    int firstLine;
    int lines;
};
constexpr std::array<Request, 3> kRequests{{
    {"MEAS:FREQ? (@20)", 20, 1},
    {"MEAS:FREQ? (@0:23)", 0, 24},
    {"READ? (@0:23)", 0, 24},
}};

const Request& requestOf(benchmark::State& state) {
    const Request& request = kRequests.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(request.line);
    return request;
}

std::string dumpName(const char* what, benchmark::State& state) {
    return std::string(what) + "_" + std::to_string(state.range(0));
}

void BM_ExecuteInstructions(benchmark::State& state) {
    const Request& request = requestOf(state);
    brenlow::server::Instrument instrument(0, false, "bench", [](const std::string&) {});
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    brenlow::server::CardSession card(instrument);
    brenlow::server::ScpiSession session(commands, card, "bench");
    const std::string name = dumpName("execute", state);
    const CountedLoop counted(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.execute(request.line));
    }
}
BENCHMARK(BM_ExecuteInstructions)->ArgName("request")->DenseRange(0, 2)->Iterations(kExecutions);

void BM_ExecuteLimitsInstructions(benchmark::State& state) {
    const bool on = state.range(0) == 1;
    state.SetLabel(on ? "MEAS:FREQ? (@0:23), limits on" : "MEAS:FREQ? (@0:23), limits off");
    brenlow::server::Instrument instrument(0, false, "bench", [](const std::string&) {});
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    brenlow::server::CardSession card(instrument);
    brenlow::server::ScpiSession session(commands, card, "bench");
    if (on) {
        session.execute("CALC:LIM:LOW 99 kHz,(@0:23);UPP 101 kHz,(@0:23);STAT ON,(@0:23)");
    }
    const std::string name = on ? "execute_limits_on" : "execute_limits_off";
    const CountedLoop counted(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.execute("MEAS:FREQ? (@0:23)"));
    }
}
BENCHMARK(BM_ExecuteLimitsInstructions)
    ->ArgName("limits")
    ->DenseRange(0, 1)
    ->Iterations(kExecutions);

// The reply as plainly as it can be made: each line's reads and its value
// in NR3 with six digits, or SCPI's not-a-number.
[[gnu::noinline]] std::string floorReply(const Request& request) {
    std::string reply;
    std::array<char, 32> number{};
    for (int line = request.firstLine; line < request.firstLine + request.lines; ++line) {
        const auto frequency = brenlow::lineValues(brenlow::readLineCounts(0, line)).frequencyHz;
        if (!reply.empty()) {
            reply += ',';
        }
        if (!frequency) {
            reply += "9.91E+37";
            continue;
        }
        reply += '+';
        const auto written = std::to_chars(number.data(), number.data() + number.size(), *frequency,
                                           std::chars_format::scientific, 5);
        reply.append(number.data(), written.ptr);
    }
    reply += '\n';
    return reply;
}

void BM_ExecuteFloorInstructions(benchmark::State& state) {
    const Request& request = requestOf(state);
    const std::string name = dumpName("execute_floor", state);
    const CountedLoop counted(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorReply(request));
    }
}
BENCHMARK(BM_ExecuteFloorInstructions)
    ->ArgName("request")
    ->DenseRange(0, 2)
    ->Iterations(kExecutions);

void countedRoundTrips(benchmark::State& state, uint16_t port, const Request& request,
                       const std::string& name) {
    const std::string line = std::string(request.line) + "\n";
    const int fd = connectTo(port);
    sendAll(fd, line);
    receiveLines(fd, 1);
    {
        const CountedLoop counted(name);
        for (auto _ : state) {
            sendAll(fd, line);
            receiveLines(fd, 1);
        }
    }
    ::close(fd);
}

void BM_RoundTripInstructions(benchmark::State& state) {
    const Request& request = requestOf(state);
    countedRoundTrips(state, benchServer().port, request, dumpName("round_trip", state));
}
BENCHMARK(BM_RoundTripInstructions)
    ->ArgName("request")
    ->DenseRange(0, 2)
    ->Iterations(kRoundTrips)
    ->UseRealTime();

void BM_RoundTripFloorInstructions(benchmark::State& state) {
    const Request& request = requestOf(state);
    EchoFloor echo(benchServer().replyBytes(std::string(request.line) + "\n"), [&request] {
        for (int line = request.firstLine; line < request.firstLine + request.lines; ++line) {
            benchmark::DoNotOptimize(brenlow::readLineCounts(0, line));
        }
    });
    countedRoundTrips(state, echo.port, request, dumpName("round_trip_floor", state));
}
BENCHMARK(BM_RoundTripFloorInstructions)
    ->ArgName("request")
    ->DenseRange(0, 2)
    ->Iterations(kRoundTrips)
    ->UseRealTime();

} // namespace
