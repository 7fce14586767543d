// The simulated driver's register access, each figure beside its floor:
//  - a read through libkestly.so.1 on a shared card, the whole access path of
//    a tool, at each width, against a trivial function exported by another
//    shared library (the floor of any call into a library) and against a
//    load from the mapped state file (the floor of reading the register);
//  - a write through the library, and the library's most trivial call
//    (GetNumCards), for scale;
//  - a register read on a mapped card, against the same read behind the gate
//    that decides whether the file is due for a look (SharedCard::card);
//  - one look at the file (what runs at most every 100 ms).
// Every measured loop is also counted under callgrind (CountedLoop), one dump
// per run named "<case>/<iterations>": bench/kestly_instructions.sh.
// Everything runs in a runtime directory of its own under the build tree.
#include "kestly/MappedState.h"
#include "kestly/SharedCard.h"
#include "kestly/SimCard.h"
#include "kestly/kestly.h"

#include "bench/CountedLoop.h"
#include "bench/RunBenchmarks.h"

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
constexpr uint32_t kOffset = 0x11C;   // line 0's period
constexpr uint32_t kScratch = 0x4000; // written by the write benchmark only

extern "C" uint32_t BenchTrivialCall(int32_t card, uint32_t offset);

std::string CaseName(const char* name, const benchmark::State& state) {
    return std::string(name) + "/" + std::to_string(state.max_iterations);
}

sim::MappedState OpenCard() {
    std::vector<std::string> messages;
    auto state = sim::MappedState::open(kStateDir.string(), 0, messages);
    if (!state) {
        std::abort();
    }
    return std::move(*state);
}

void BM_ReadRegister(benchmark::State& state) {
    sim::MappedState card = OpenCard();
    const CountedLoop counted(CaseName("read_register", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::readRegister(card.card(), sim::Space::Memory, kOffset, 4));
    }
}
BENCHMARK(BM_ReadRegister);

void BM_MappedLoad(benchmark::State& state) {
    sim::MappedState card = OpenCard();
    const uint32_t* word = &card.card().memory[kOffset / 4];
    const CountedLoop counted(CaseName("mapped_load", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(__atomic_load_n(word, __ATOMIC_RELAXED));
    }
}
BENCHMARK(BM_MappedLoad);

void BM_ReadRegisterBehindTheCheck(benchmark::State& state) {
    sim::SharedCard card(kStateDir.string(), 0, OpenCard(), sim::checkClock());
    std::vector<std::string> messages;
    const CountedLoop counted(CaseName("read_register_behind_the_check", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::readRegister(card.card(sim::checkClock(), messages),
                                                   sim::Space::Memory, kOffset, 4));
    }
    if (!messages.empty()) {
        state.SkipWithError(messages.front().c_str());
    }
}
BENCHMARK(BM_ReadRegisterBehindTheCheck);

void BM_LookAtTheFile(benchmark::State& state) {
    const sim::MappedState card = OpenCard();
    const CountedLoop counted(CaseName("look_at_the_file", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(card.changed());
    }
}
BENCHMARK(BM_LookAtTheFile);

// One read of `Width` bytes through the library's own entry point for it.
template <int Width> uint32_t LibraryRead(uint32_t offset) {
    if constexpr (Width == 4) {
        return RelInPortL(0, offset);
    } else if constexpr (Width == 2) {
        return RelInPort(0, offset);
    } else {
        return RelInPortB(0, offset);
    }
}

template <int Width> void BM_LibraryRead(benchmark::State& state) {
    const CountedLoop counted(
        CaseName(("library_read_" + std::to_string(8 * Width)).c_str(), state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibraryRead<Width>(kOffset));
    }
}
BENCHMARK_TEMPLATE(BM_LibraryRead, 4);
BENCHMARK_TEMPLATE(BM_LibraryRead, 2);
BENCHMARK_TEMPLATE(BM_LibraryRead, 1);

void BM_ExportedTrivialCall(benchmark::State& state) {
    const CountedLoop counted(CaseName("exported_trivial_call", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(BenchTrivialCall(0, kOffset));
    }
}
BENCHMARK(BM_ExportedTrivialCall);

void BM_LibraryWrite(benchmark::State& state) {
    uint32_t value = 0;
    const CountedLoop counted(CaseName("library_write_32", state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RelOutPortL(0, kScratch, ++value));
    }
}
BENCHMARK(BM_LibraryWrite);

void BM_LibraryTrivialCall(benchmark::State& state) {
    const CountedLoop counted(CaseName("library_trivial_call", state));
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
