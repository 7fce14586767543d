// brenlow's costs, each beside its floor in the same run:
//  - one sweep of the 24 lines as `brenlow measure` makes it (reads, texts,
//    numbers, a CSV row per sample, statistics and a limit) against the same
//    120 driver calls and the same CSV bytes written with std::to_chars;
//  - `brenlow measure --count 1` as a whole process against a C program that
//    only loads the driver and makes the same card calls;
//  - the peak memory of `brenlow measure --stats` over 10^3 and 10^6 samples.
//
// Under `valgrind --tool=callgrind --instr-atstart=no` the two sweep loops
// are counted alone, one dump each (bench/brenlow_instructions.sh runs it
// and the processes under callgrind and prints the ratios). Outside valgrind
// the client requests cost a few instructions and do nothing.
#include "card/CardRegisters.h"
#include "card/LimitRule.h"
#include "card/LineCounts.h"
#include "card/LinePins.h"
#include "card/ReadingTexts.h"
#include "cli/logic/MeasurementRun.h"
#include "fake/FakeKestly.h"
#include "kestly/kestly.h"
#include "records/FieldTexts.h"
#include "records/Sample.h"
#include "records/SampleFormats.h"

#include "bench/CountedLoop.h"
#include "bench/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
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

// Appends what to_chars writes for value (the buffer is left unset, as to_chars
// needs no more).
template <class... Format> void appendChars(std::string& text, auto value, Format... format) {
    std::array<char, 64> buffer;
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    text.append(buffer.data(), written.ptr);
}

void appendPulse(std::string& row, uint16_t count) {
    const uint32_t us = brenlow::pulseMicroseconds(count);
    if (us > 1000) {
        appendChars(row, (us + 500) / 1000);
        row.append("ms");
    } else {
        appendChars(row, us);
        row.append("\u00b5s");
    }
}

// The floor: the same driver reads and the same CSV bytes as a sweep of
// `brenlow measure --format csv`, each number written by std::to_chars with
// the precision of its text and the rest appended as plainly as it can be.
class FloorSweep {
public:
    explicit FloorSweep(std::ostream& output)
        : out(output) {}

    [[gnu::noinline]] void sweep(int32_t card, Clock& clock) {
        for (int line = 0; line < brenlow::kLineCount; ++line) {
            const brenlow::LineCounts counts = brenlow::readLineCounts(card, line);
            const brenlow::LineValues values = brenlow::lineValues(counts);
            row.clear();
            row.append(times.text(clock.wallTime())).push_back(',');
            appendChars(row, card);
            row.push_back(',');
            appendChars(row, line);
            row.push_back(',');
            row.append(brenlow::pinName(line)).push_back(',');
            if (values.dutyPercent) {
                appendChars(row, *values.dutyPercent, std::chars_format::fixed, 2);
                row.push_back('%');
            } else {
                row.append(brenlow::kNoReading);
            }
            row.push_back(',');
            if (values.frequencyHz) {
                const double hertz = *values.frequencyHz;
                if (hertz >= 1e6) {
                    appendChars(row, std::nearbyint(hertz / 1000) / 1000,
                                std::chars_format::general, 15);
                    row.append(" MHz");
                } else if (hertz >= 1000) {
                    appendChars(row, std::nearbyint(hertz) / 1000, std::chars_format::general, 15);
                    row.append(" KHz");
                } else {
                    appendChars(row, std::nearbyint(hertz), std::chars_format::general, 15);
                    row.append(" Hz");
                }
            } else {
                row.append(brenlow::kNoReading);
            }
            row.push_back(',');
            appendPulse(row, counts.lowPulse);
            row.push_back(',');
            appendPulse(row, counts.highPulse);
            row.push_back(',');
            if (values.dutyPercent) {
                appendChars(row, *values.dutyPercent, std::chars_format::fixed);
            }
            row.push_back(',');
            if (values.frequencyHz) {
                appendChars(row, *values.frequencyHz, std::chars_format::fixed);
            }
            row.push_back(',');
            appendChars(row, values.lowSeconds, std::chars_format::fixed);
            row.push_back(',');
            appendChars(row, values.highSeconds, std::chars_format::fixed);
            row.append("\r\n");
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
            out.flush();
        }
    }

private:
    std::ostream& out;
    brenlow::IsoTimeText times;
    std::string row;
};

// One instant for every reading, so that two sweeps can be compared byte for
// byte.
class FixedClock final : public Clock {
public:
    WallTime wallTime() override { return WallTime(std::chrono::seconds(1714564800)); }
    Instant now() override { return Instant{}; }
    bool waitUntil(Instant) override { return true; }
    bool stopRequested() override { return false; }
};

MeasureOptions sweepOptions() {
    MeasureOptions options;
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        options.lines.push_back(line);
    }
    options.statistics = true;
    options.rules.push_back({brenlow::parseLimitRule("C4:freq=100kHz±1%"), ""});
    return options;
}

// Whether the floor writes what brenlow writes, in both phases of the
// readings.
bool floorWritesBrenlowsBytes() {
    const MeasureOptions options = sweepOptions();
    std::ostringstream brenlowOut;
    std::ostringstream floorOut;
    std::ostringstream err;
    const auto writer = brenlow::makeSampleWriter(brenlow::OutputFormat::Csv, brenlowOut);
    FixedClock clock;
    MeasurementRun run(options, 0, *writer, err, clock);
    FloorSweep floor(floorOut);
    for (int i = 0; i < 2; ++i) {
        run.sweep();
        floor.sweep(0, clock);
        ++sweepNumber;
    }
    fake::calls().clear();
    return brenlowOut.str() == floorOut.str();
}

void BM_SweepFloor(benchmark::State& state) {
    scriptCard();
    changing = true;
    if (!floorWritesBrenlowsBytes()) {
        state.SkipWithError("the floor does not write brenlow's bytes");
        return;
    }
    NullBuffer discard;
    std::ostream out(&discard);
    FloorSweep floor(out);
    SystemClock clock;
    const CountedLoop counted("sweep_floor");
    for (auto _ : state) {
        floor.sweep(0, clock);
        fake::calls().clear();
        ++sweepNumber;
    }
}
BENCHMARK(BM_SweepFloor)->Iterations(kSweeps);

// One sweep of `brenlow measure --stats --expect ...` as CSV, every count
// changing (range(0) = 1: every text made anew, the case to hold against the
// floor) or steady (0).
void BM_BrenlowSweep(benchmark::State& state) {
    scriptCard();
    changing = state.range(0) != 0;
    const MeasureOptions options = sweepOptions();
    NullBuffer discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    const auto writer = brenlow::makeSampleWriter(brenlow::OutputFormat::Csv, out);
    SystemClock clock;
    MeasurementRun run(options, 0, *writer, err, clock);
    const std::string name = changing ? "sweep_brenlow_changing" : "sweep_brenlow_steady";
    const CountedLoop counted(name);
    for (auto _ : state) {
        run.sweep();
        fake::calls().clear();
        ++sweepNumber;
    }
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
