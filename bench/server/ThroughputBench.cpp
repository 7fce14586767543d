// Queries a second of 1, 2, 4 and 8 clients at once, each a connection of
// its own making MEAS:FREQ? (@20) round trips one after the other, against
// their floor: the same clients served by a bare single-threaded echo that
// makes the same driver calls for each request line.
#include "card/LineCounts.h"

#include "bench/LoopbackSocket.h"
#include "bench/server/BenchServer.h"
#include "bench/server/EchoFloor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

const std::string kRequest = "MEAS:FREQ? (@20)\n";

EchoFloor& echo() {
    static EchoFloor instance(
        benchServer().replyBytes(kRequest),
        [] { benchmark::DoNotOptimize(brenlow::readLineCounts(0, 20)); }, 8);
    return instance;
}

void clientRoundTrips(benchmark::State& state, uint16_t port) {
    const int fd = connectTo(port);
    for (auto _ : state) {
        sendAll(fd, kRequest);
        receiveLines(fd, 1);
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}

void BM_Throughput(benchmark::State& state) {
    clientRoundTrips(state, benchServer().port);
}
BENCHMARK(BM_Throughput)->ThreadRange(1, 8)->UseRealTime()->MinTime(1.0);

void BM_ThroughputFloor(benchmark::State& state) {
    clientRoundTrips(state, echo().port);
}
BENCHMARK(BM_ThroughputFloor)->ThreadRange(1, 8)->UseRealTime()->MinTime(1.0);

} // namespace
