// brenlow's costs, each beside its floor in the same run:
//  - one sweep of the 24 lines as `brenlow measure` makes it (reads, texts,
//    numbers, a CSV row per sample, statistics and a limit) against the 120
//    driver calls and the 96 texts the measurement tool's logic builds from
//    them;
//  - `brenlow measure --count 1` as a whole process against a C program that
//    only loads the driver and makes the same card calls;
//  - the peak memory of `brenlow measure --stats` over 10^3 and 10^6 samples.
//
// Under `valgrind --tool=callgrind --instr-atstart=no` the two sweep loops
// are counted alone, one dump each (bench/brenlow_instructions.sh runs it
// and the processes under callgrind and prints the ratios). Outside valgrind
// the client requests cost a few instructions and do nothing.
#include "card/CardRegisters.h"
#include "card/ReadingTexts.h"
#include "card/SampleWriter.h"
#include "cli/logic/MeasurementRun.h"
#include "fake/FakeKestly.h"
#include "kestly.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRENLOW_CALLGRIND 1
#endif

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <streambuf>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace brenlow::cli;
namespace reg = brenlow::lineRegister;

constexpr int kSweeps = 2000;

// Readings of every unit, so that texts of every kind are made. In the
// changing phase every count moves between two sweeps, so that every text is
// made anew at every sample; steady, every count stays.
bool changing = false;
uint32_t sweepNumber = 0;

uint32_t reading(uint32_t offset) {
    // The line whose block holds offset (blocks are 0x100 apart).
    const uint32_t line = offset / brenlow::lineBlockBase(0) - 1 + (changing ? sweepNumber % 2 : 0);
    switch (offset % brenlow::lineBlockBase(0)) {
    case reg::kDutyLow:
        return line % 3;
    case reg::kDutyHigh:
        return 1 + line % 2;
    case reg::kPeriod:
        return 1 + line * line * line * 997;
    default:
        return line * 37;
    }
}

void scriptCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().answer = [](const fake::Call& call) { return reading(call.offset); };
}

// Swallows what is written, as /dev/null would, without a system call.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int overflow(int c) override { return c; }
};

#ifdef BRENLOW_CALLGRIND
#define COUNT_FROM_HERE                                                                            \
    CALLGRIND_ZERO_STATS;                                                                          \
    CALLGRIND_START_INSTRUMENTATION
#define COUNT_UNTIL_HERE(name)                                                                     \
    CALLGRIND_STOP_INSTRUMENTATION;                                                                \
    CALLGRIND_DUMP_STATS_AT(name)
#else
#define COUNT_FROM_HERE
#define COUNT_UNTIL_HERE(name)
#endif

[[gnu::noinline]] void vantrelLineWork(int32_t card) {
    for (int n = 0; n < brenlow::kLineCount; ++n) {
        benchmark::DoNotOptimize(brenlow::lineReadingTexts(brenlow::readLineCounts(card, n), "."));
    }
}

// The floor: the measurement tool's reads and texts for 24 lines.
void BM_SweepFloor(benchmark::State& state) {
    scriptCard();
    changing = true;
    COUNT_FROM_HERE;
    for (auto _ : state) {
        vantrelLineWork(0);
        fake::calls().clear();
        ++sweepNumber;
    }
    COUNT_UNTIL_HERE("sweep_floor");
}
BENCHMARK(BM_SweepFloor)->Iterations(kSweeps);

// One sweep of `brenlow measure --stats --expect ...` as CSV, every count
// changing (range(0) = 1: every text made anew, the case to hold against the
// floor) or steady (0).
void BM_BrenlowSweep(benchmark::State& state) {
    scriptCard();
    changing = state.range(0) != 0;
    MeasureOptions options;
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        options.lines.push_back(line);
    }
    options.statistics = true;
    options.rules.push_back(parseExpectRule("C4:freq=100kHz±1%"));
    NullBuffer discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    const auto writer = brenlow::makeSampleWriter(brenlow::OutputFormat::Csv, out);
    SystemClock clock;
    MeasurementRun run(options, 0, *writer, err, clock);
    const std::string name = changing ? "sweep_brenlow_changing" : "sweep_brenlow_steady";
    COUNT_FROM_HERE;
    for (auto _ : state) {
        run.sweep();
        fake::calls().clear();
        ++sweepNumber;
    }
    COUNT_UNTIL_HERE(name.c_str());
}
BENCHMARK(BM_BrenlowSweep)->ArgName("changing")->Arg(1)->Arg(0)->Iterations(kSweeps);

// --- Processes ---------------------------------------------------------------

struct Finished {
    int status = -1;
    // Peak resident memory, KiB.
    long maxRss = 0;
};

// Runs program with its output to /dev/null and private simulated cards.
Finished runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Finished finished;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        int status = 0;
        wait4(pid, &status, 0, &usage);
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        finished.maxRss = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return finished;
}

void repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& values) {
            return *std::min_element(values.begin(), values.end());
        });
}

void BM_ProcessFloor(benchmark::State& state) {
    for (auto _ : state) {
        if (runProcess({BRENLOW_DRIVER_CALLS}).status != 0) {
            state.SkipWithError("the driver-calls program failed");
        }
    }
}
BENCHMARK(BM_ProcessFloor)->Apply(repeated)->Unit(benchmark::kMillisecond);

void BM_ProcessMeasureOnce(benchmark::State& state) {
    for (auto _ : state) {
        if (runProcess({BRENLOW_PROGRAM, "measure", "--count", "1", "--format", "csv"}).status !=
            0) {
            state.SkipWithError("brenlow measure failed");
        }
    }
}
BENCHMARK(BM_ProcessMeasureOnce)->Apply(repeated)->Unit(benchmark::kMillisecond);

// Peak memory of a run over range(0) samples of one line, back to back, with
// statistics: flat when it does not grow with the samples.
void BM_StatsMemory(benchmark::State& state) {
    Finished finished;
    for (auto _ : state) {
        finished =
            runProcess({BRENLOW_PROGRAM, "measure", "--lines", "20", "--interval", "0", "--count",
                        std::to_string(state.range(0)), "--stats", "--format", "csv"});
        if (finished.status != 0) {
            state.SkipWithError("brenlow measure --stats failed");
        }
    }
    state.counters["samples"] = static_cast<double>(state.range(0));
    state.counters["peak_rss_kib"] = static_cast<double>(finished.maxRss);
}
BENCHMARK(BM_StatsMemory)
    ->ArgName("samples")
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Not the Qt benchmarks' shared main: a child's peak memory counts the pages
// it shares with this process until its exec, so this process stays as small
// as it can, without a QApplication.
int main(int argc, char** argv) {
    // The processes get cards of their own, neither disturbing nor depending on
    // the user's shared ones.
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    return runBenchmarks(argc, argv);
}
