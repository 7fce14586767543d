// Costs of Ostrine's debug log and update, and its start-up against a bare Qt
// program. Figures only; nothing here asserts a time.
#include "bench/CountedLoop.h"
#include "card/LoggedWriter.h"
#include "card/MotorControl.h"
#include "card/StartingSettings.h"
#include "kestly/kestly.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Iterations per run are fixed so that the log holds about the same number of
// lines from the first measured append to the last.
constexpr int kAppends = 2000;

double minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// The least of several runs is the figure least disturbed by other work on
// the machine; the median is reported beside it.
void repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(kAppends)->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", minimum);
}

const QString kLine = QStringLiteral("Mem +64 < 000004E2\tMCS Frequency 100 kHz");

void prefill(ostrine::DebugLogWindow& log, int64_t lines) {
    for (int64_t i = 0; i < lines; ++i) {
        log.appendLine(kLine);
    }
}

// One line appended to the debug log already holding range(0) lines, hidden
// (range(1) = 0) or shown.
void BM_LogAppend(benchmark::State& state) {
    ostrine::DebugLogWindow log;
    prefill(log, state.range(0));
    if (state.range(1) != 0) {
        log.show();
        QApplication::processEvents();
    }
    const CountedLoop counted("append_lines" + std::to_string(state.range(0)) + "_shown" +
                              std::to_string(state.range(1)));
    for (auto _ : state) {
        log.appendLine(kLine);
    }
    state.counters["lines"] =
        static_cast<double>(log.findChild<QPlainTextEdit*>("logView")->blockCount());
}
BENCHMARK(BM_LogAppend)
    ->ArgNames({"lines", "shown"})
    ->Args({1, 0})
    ->Args({100000, 0})
    ->Args({1, 1})
    ->Args({100000, 1})
    ->Apply(repeated);

// The update as the window runs it at its starting settings: conversion,
// five logged writes and six lines into the debug log.
void BM_Update(benchmark::State& state) {
    ostrine::DebugLogWindow log;
    brenlow::LoggedWriter writer(
        [&log](const std::string& line) { log.appendLine(QString::fromStdString(line)); });
    const brenlow::MotorControlInputs inputs = brenlow::startingInputs(0);
    const CountedLoop counted("update");
    for (auto _ : state) {
        benchmark::DoNotOptimize(brenlow::runMotorControlUpdate(inputs, writer));
    }
}
BENCHMARK(BM_Update)->Apply(repeated);

// The floor: the same ten card calls and six ready-made lines appended to a
// plain text edit filling a hidden window, set up as the debug log's
// (read-only, no wrapping, no undo, both scroll bars always there), each of
// which makes its appends cheaper.
void BM_UpdateFloor(benchmark::State& state) {
    QWidget window;
    window.resize(374, 231);
    auto* memo = new QPlainTextEdit(&window);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setUndoRedoEnabled(false);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(&window))->addWidget(memo);
    const QString lines[] = {
        QStringLiteral("Card[0]"),
        QStringLiteral("I/O +3 < 80\tAll ports output"),
        QStringLiteral("Mem +1500 < 00000000\tTurn off all advanced features"),
        QStringLiteral("Mem +64 < 000004E2\tMCS Frequency 100 kHz"),
        QStringLiteral("Mem +68 < 00000000\tMCS Count 0"),
        QStringLiteral("Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5")};
    const CountedLoop counted("update_floor");
    for (auto _ : state) {
        memo->appendPlainText(lines[0]);
        RelChangeMapping(0, brenlow::kIoSpace);
        benchmark::DoNotOptimize(
            RelOutPortB(0, brenlow::kPortConfiguration, brenlow::kAllPortsOutput));
        memo->appendPlainText(lines[1]);
        RelChangeMapping(0, brenlow::kMemorySpace);
        benchmark::DoNotOptimize(
            RelOutPortL(0, brenlow::advancedFeaturesRegister(brenlow::PinPair::C4C5), 0));
        memo->appendPlainText(lines[2]);
        RelChangeMapping(0, brenlow::kMemorySpace);
        benchmark::DoNotOptimize(
            RelOutPortL(0, brenlow::kMotorControlPeriod, brenlow::kStartingSettings.period));
        memo->appendPlainText(lines[3]);
        RelChangeMapping(0, brenlow::kMemorySpace);
        benchmark::DoNotOptimize(RelOutPortL(0, brenlow::kMotorControlCount, 0));
        memo->appendPlainText(lines[4]);
        RelChangeMapping(0, brenlow::kMemorySpace);
        benchmark::DoNotOptimize(RelOutPortL(0, brenlow::kMotorControlEnable,
                                             brenlow::pinPairCode(brenlow::PinPair::C4C5)));
        memo->appendPlainText(lines[5]);
    }
}
BENCHMARK(BM_UpdateFloor)->Apply(repeated);

struct StartupRun {
    double seconds = 0;
    double peakKiB = 0;
};

// Runs one start-up program until its window has been painted and it quits:
// its wall time and the peak memory it reports; nothing when it failed.
std::optional<StartupRun> runStartupProgram(const char* program) {
    const auto start = std::chrono::steady_clock::now();
    int out[2];
    if (pipe(out) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const args[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string reported;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        reported.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return StartupRun{elapsed.count(), std::strtod(reported.c_str(), nullptr)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The three start-up programs in turn, round after round, so that other work
// on the machine falls on all three alike: an empty window of Ostrine's size,
// the same window with one label (the floor of any window that shows text:
// the font database and one font engine), and Ostrine. The iteration time is
// Ostrine's; the counters give each program's median time and peak memory,
// and Ostrine's against the label's.
void BM_StartupInterleaved(benchmark::State& state) {
    const char* const programs[] = {OSTRINE_STARTUP_BARE, OSTRINE_STARTUP_TEXT,
                                    OSTRINE_STARTUP_APP};
    const char* const names[] = {"empty", "label", "ostrine"};
    std::vector<double> seconds[3];
    std::vector<double> peaks[3];
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(programs); ++i) {
            const auto run = runStartupProgram(programs[i]);
            if (!run) {
                state.SkipWithError("start-up program failed");
                return;
            }
            seconds[i].push_back(run->seconds);
            peaks[i].push_back(run->peakKiB);
        }
        state.SetIterationTime(seconds[2].back());
    }
    for (size_t i = 0; i < std::size(programs); ++i) {
        state.counters[std::string(names[i]) + "_ms"] = median(seconds[i]) * 1000.0;
        state.counters[std::string(names[i]) + "_KiB"] = median(peaks[i]);
    }
    state.counters["time_x_label"] = median(seconds[2]) / median(seconds[1]);
    state.counters["peak_x_label"] = median(peaks[2]) / median(peaks[1]);
}
BENCHMARK(BM_StartupInterleaved)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
