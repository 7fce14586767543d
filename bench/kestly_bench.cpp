// The cost of following a shared card's path on the register access path.
// A process looks whether its state file is still the one at its path at most
// every 100 ms; in between an access only reads the coarse clock. Figures,
// each beside its baseline:
//  - a register read on a mapped card, against the same read behind the gate
//    that decides whether the file is due for a look (SharedCard::Card);
//  - one look at the file (what runs at most every 100 ms);
//  - for scale, a read through libkestly.so.1 on a shared card, the whole
//    access path of a tool, against the library's most trivial call
//    (GetNumCards: the driver's lock and a return).
// Everything runs in a runtime directory of its own under the build tree.
#include "SimCard.h"
#include "SimState.h"
#include "kestly.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRuntime = fs::path(KESTLY_BENCH_SCRATCH) / "runtime";
const fs::path kStateDir = kRuntime / "kestly-sim";
constexpr uint32_t kOffset = 0x11C; // line 0's period

sim::MappedState OpenCard() {
    std::vector<std::string> messages;
    auto state = sim::MappedState::Open(kStateDir.string(), 0, messages);
    if (!state) {
        std::abort();
    }
    return std::move(*state);
}

void BM_ReadRegister(benchmark::State& state) {
    sim::MappedState card = OpenCard();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::ReadRegister(card.Card(), sim::Space::Memory, kOffset, 4));
    }
}
BENCHMARK(BM_ReadRegister);

void BM_ReadRegisterBehindTheCheck(benchmark::State& state) {
    sim::SharedCard card(kStateDir.string(), 0, OpenCard(), sim::CheckClock());
    std::vector<std::string> messages;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::ReadRegister(card.Card(sim::CheckClock(), messages),
                                                   sim::Space::Memory, kOffset, 4));
    }
    if (!messages.empty()) {
        state.SkipWithError(messages.front().c_str());
    }
}
BENCHMARK(BM_ReadRegisterBehindTheCheck);

void BM_LookAtTheFile(benchmark::State& state) {
    const sim::MappedState card = OpenCard();
    for (auto _ : state) {
        benchmark::DoNotOptimize(card.Changed());
    }
}
BENCHMARK(BM_LookAtTheFile);

void BM_LibraryReadOnASharedCard(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RelInPortL(0, kOffset));
    }
}
BENCHMARK(BM_LibraryReadOnASharedCard);

void BM_LibraryTrivialCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetNumCards());
    }
}
BENCHMARK(BM_LibraryTrivialCall);

} // namespace

// Shared cards in the benchmark's own runtime directory, whatever the
// environment says.
int main(int argc, char** argv) {
    fs::remove_all(kRuntime);
    fs::create_directories(kStateDir);
    fs::permissions(kStateDir, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", kRuntime.c_str(), 1);
    unsetenv("KESTLY_SIM_PRIVATE");
    setenv("KESTLY_SIM_CARDS", "1", 1);
    GetNumCards();
    return runBenchmarks(argc, argv);
}
