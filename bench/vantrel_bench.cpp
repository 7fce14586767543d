// Vantrel's costs, each beside its baseline in the same run:
//  - a poll in which no reading changed, against the 120 driver calls alone;
//  - a poll in which every reading changed (texts set and painted), against
//    setting and painting 96 plain line edits of the same size and font;
//  - start-up to the window painted, and peak memory, against a bare Qt
//    program showing a window of the same size with one line of text (which
//    loads the same font stack: the floor for a window that shows text) and,
//    for reference, an empty one;
//  - a steady poll while recording every line to a file, against the same
//    poll followed by brenlow measure's writer writing the same 24 rows;
//  - a poll, steady and with every reading changed, painted, with 100 limit
//    rules on the 24 lines judged (the limits window closed, or shown with
//    ten of them failing), against the same poll without limits;
//  - resident memory and open file handles over a simulated day of recording
//    (86,400 polls), against their figures at its start.
// The driver is the scripted fake, whose recorded calls are cleared on every
// iteration in both the poll and its baseline.
#include "bench/CountedLoop.h"
#include "bench/ResidentMemory.h"
#include "card/CardRegisters.h"
#include "card/ReadingTexts.h"
#include "fake/FakeKestly.h"
#include "kestly/kestly.h"
#include "records/Sample.h"
#include "records/SampleFormats.h"
#include "vantrel/logic/LimitsModel.h"
#include "vantrel/ui/LabeledEdit.h"
#include "vantrel/ui/LimitsWindow.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace vantrel;
namespace reg = brenlow::lineRegister;

// Tall enough to show all 24 panels, so that every text set is painted.
constexpr int kAllPanelsHeight = 1060;

// Two sets of counts per block offset between which every one of a line's
// four texts changes: 66.67%/33.33%, 1 MHz/992.063 KHz, 800µs/2ms.
int currentPhase = 0;
uint32_t phaseCount(uint32_t offset) {
    const bool second = currentPhase != 0;
    switch (offset & 0xFF) {
    case reg::kDutyLow:
        return second ? 2 : 1;
    case reg::kDutyHigh:
        return second ? 1 : 2;
    case reg::kPeriod:
        return second ? 126 : 125;
    default:
        return second ? 200 : 100;
    }
}

void scriptOneCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = fake::CardInfo{true, 0xC60, "Bench card", std::nullopt, 0};
    fake::script().answer = [](const fake::Call& call) { return phaseCount(call.offset); };
}

// "<case>/<iterations>": bench/vantrel_instructions.sh divides the case's
// instruction count by its iterations.
std::string caseName(const char* name, const benchmark::State& state) {
    return std::string(name) + "/" + std::to_string(state.max_iterations);
}

void settle(QWidget& window) {
    window.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The measurement window with its panels made and the timer held, so the
// benchmark drives the polls.
std::unique_ptr<MeasurementWindow> startedWindow(int height) {
    scriptOneCard();
    auto window = std::make_unique<MeasurementWindow>();
    window->resize(MeasurementWindow::kWidth, height);
    window->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
    window->findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
    settle(*window);
    window->pollLines();
    QCoreApplication::processEvents();
    fake::calls().clear();
    return window;
}

QWidget* linePanelGrid(const MeasurementWindow& window) {
    return window.findChild<QWidget*>(QStringLiteral("linePanelGrid"));
}

struct EditCounters : QObject {
    int textsSet = 0;
    int paints = 0;

    void watch(QLineEdit* edit) {
        connect(edit, &QLineEdit::textChanged, this, [this] { ++textsSet; });
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    void report(benchmark::State& state) const {
        state.counters["texts_set"] =
            benchmark::Counter(textsSet, benchmark::Counter::kAvgIterations);
        state.counters["edit_paints"] =
            benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    }
};

void watchPanels(EditCounters& counters, const MeasurementWindow& window) {
    QWidget* grid = linePanelGrid(window);
    for (LabeledEdit* edit : grid->findChildren<LabeledEdit*>()) {
        if (edit->isVisibleTo(grid)) {
            counters.watch(edit);
        }
    }
}

// --- Poll with no changed reading -----------------------------------------

[[gnu::noinline]] void driverCalls120(int32_t card) {
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        const uint32_t base = brenlow::lineBlockBase(line);
        benchmark::DoNotOptimize(RelInPort(card, base + reg::kDutyLow));
        benchmark::DoNotOptimize(RelInPort(card, base + reg::kDutyHigh));
        benchmark::DoNotOptimize(RelInPortL(card, base + reg::kPeriod));
        benchmark::DoNotOptimize(RelInPort(card, base + reg::kLowPulse));
        benchmark::DoNotOptimize(RelInPort(card, base + reg::kHighPulse));
    }
}

void BM_VantrelDriverCalls120(benchmark::State& state) {
    scriptOneCard();
    for (auto _ : state) {
        driverCalls120(0);
        fake::calls().clear();
    }
}
BENCHMARK(BM_VantrelDriverCalls120);

void BM_VantrelPollUnchanged(benchmark::State& state) {
    const auto window = startedWindow(MeasurementWindow::kHeight);
    EditCounters counters;
    watchPanels(counters, *window);
    {
        const CountedLoop counted(caseName("poll_unchanged", state));
        for (auto _ : state) {
            window->pollLines();
            fake::calls().clear();
        }
    }
    QCoreApplication::processEvents();
    counters.report(state);
}
BENCHMARK(BM_VantrelPollUnchanged);

// --- Poll with every reading changed --------------------------------------

// The plain edits stand where the panels' edits stand, with their size and
// font, alone in a window of the same size.
struct PlainEdits {
    QWidget window;
    std::vector<QLineEdit*> edits;
    std::array<std::vector<QString>, 2> texts;
};

std::unique_ptr<PlainEdits> plainEditsLike(const MeasurementWindow& window) {
    auto plain = std::make_unique<PlainEdits>();
    plain->window.resize(window.size());
    for (int phase = 0; phase < 2; ++phase) {
        currentPhase = phase;
        for (int line = 0; line < brenlow::kLineCount; ++line) {
            const uint32_t base = brenlow::lineBlockBase(line);
            const auto count16 = [base](uint16_t offset) {
                return static_cast<uint16_t>(phaseCount(base + offset));
            };
            const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
            auto& texts = plain->texts[static_cast<std::size_t>(phase)];
            texts.push_back(
                text(brenlow::dutyCycleText(count16(reg::kDutyLow), count16(reg::kDutyHigh), ".")));
            texts.push_back(text(brenlow::frequencyText(phaseCount(base + reg::kPeriod), ".")));
            texts.push_back(text(brenlow::pulseDurationText(count16(reg::kLowPulse))));
            texts.push_back(text(brenlow::pulseDurationText(count16(reg::kHighPulse))));
        }
    }
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        const auto* panel =
            window.findChild<const QWidget*>(QStringLiteral("linePanel%1").arg(line));
        for (const char* name :
             {"dutyCycleEdit", "frequencyEdit", "lowPulseEdit", "highPulseEdit"}) {
            const auto* like = panel->findChild<const QLineEdit*>(QLatin1String(name));
            auto* edit = new QLineEdit(&plain->window);
            edit->setReadOnly(true);
            edit->setFont(like->font());
            edit->setGeometry(QRect(like->mapTo(&window, QPoint(0, 0)), like->size()));
            plain->edits.push_back(edit);
        }
    }
    return plain;
}

[[gnu::noinline]] void setAndPaintPlainEdits(PlainEdits& plain, int phase) {
    const auto& texts = plain.texts[static_cast<std::size_t>(phase)];
    for (std::size_t i = 0; i < plain.edits.size(); ++i) {
        plain.edits[i]->setText(texts[i]);
    }
    QCoreApplication::processEvents();
}

[[gnu::noinline]] void pollAndPaint(MeasurementWindow& window) {
    window.pollLines();
    QCoreApplication::processEvents();
}

void BM_VantrelSet96PlainEdits(benchmark::State& state) {
    const auto window = startedWindow(kAllPanelsHeight);
    const auto plain = plainEditsLike(*window);
    settle(plain->window);
    EditCounters counters;
    for (QLineEdit* edit : plain->edits) {
        counters.watch(edit);
    }
    int phase = 0;
    for (auto _ : state) {
        phase ^= 1;
        setAndPaintPlainEdits(*plain, phase);
    }
    counters.report(state);
}
BENCHMARK(BM_VantrelSet96PlainEdits);

void BM_VantrelPollAllChanged(benchmark::State& state) {
    const auto window = startedWindow(kAllPanelsHeight);
    EditCounters counters;
    watchPanels(counters, *window);
    {
        const CountedLoop counted(caseName("poll_all_changed", state));
        for (auto _ : state) {
            currentPhase ^= 1;
            pollAndPaint(*window);
            fake::calls().clear();
        }
    }
    counters.report(state);
}
BENCHMARK(BM_VantrelPollAllChanged);

// --- Poll with limits ---------------------------------------------------------

// 100 rules on the 24 lines, every quantity of each, all kept by the steady
// readings (1 MHz, 66.67 %, 800 us), but for the high pulse of the first
// `failing` lines, which must be 2 ms. The changing readings break half of
// them on every other poll.
QString limitsText(int failing) {
    QString text = QStringLiteral("# 100 rules on 24 lines\n");
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        text +=
            QStringLiteral("%1:freq=1MHz±1%\n%1:duty=66.67%±0.01\n%1:low=800us±8us\n").arg(line);
        text += line < failing ? QStringLiteral("%1:high=2ms±8us\n").arg(line)
                               : QStringLiteral("%1:high=800us±8us\n").arg(line);
    }
    for (int line = 0; line < 4; ++line) {
        text += QStringLiteral("%1:freq=1MHz±0.5%\n").arg(line);
    }
    return text;
}

// Loads the rules through the limits window, which stays shown or is closed.
void loadLimits(MeasurementWindow& window, const QTemporaryDir& folder, int failing, bool shown) {
    const QString path = folder.filePath(QStringLiteral("bench.limits"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(limitsText(failing).toUtf8()) < 0) {
        std::abort();
    }
    file.close();
    LimitsWindow* limits = window.showLimits();
    limits->loadFile(path);
    if (window.limitsModel().rows().size() != 100) {
        std::abort();
    }
    if (shown) {
        settle(*limits);
    } else {
        limits->close();
    }
    // What closing or showing it asks to repaint is done before the run.
    window.pollLines();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The steady poll painted, the floor of the steady polls with limits.
void BM_VantrelPollUnchangedPainted(benchmark::State& state) {
    currentPhase = 0;
    const auto window = startedWindow(MeasurementWindow::kHeight);
    {
        const CountedLoop counted(caseName("poll_unchanged_painted", state));
        for (auto _ : state) {
            pollAndPaint(*window);
            fake::calls().clear();
        }
    }
}
BENCHMARK(BM_VantrelPollUnchangedPainted);

// The limits window closed or shown, all rules kept or ten failing, whose
// failing polls the shown window counts on every poll.
void BM_VantrelPollUnchangedLimits(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    const auto failing = static_cast<int>(state.range(1));
    currentPhase = 0;
    const auto window = startedWindow(MeasurementWindow::kHeight);
    const QTemporaryDir folder;
    loadLimits(*window, folder, failing, shown);
    {
        const std::string name = std::string("poll_unchanged_limits") +
                                 (shown ? "_shown" : "_closed") + "_failing" +
                                 std::to_string(failing);
        const CountedLoop counted(caseName(name.c_str(), state));
        for (auto _ : state) {
            pollAndPaint(*window);
            fake::calls().clear();
        }
    }
    state.counters["failing"] = static_cast<double>(window->limitsModel().failing());
}
BENCHMARK(BM_VantrelPollUnchangedLimits)
    ->ArgNames({"shown", "failing"})
    ->Args({0, 0})
    ->Args({0, 10})
    ->Args({1, 0})
    ->Args({1, 10});

// Every reading changes, so every rule is judged again on every poll, and
// half of them change verdict; the limits window closed or shown.
void BM_VantrelPollAllChangedLimits(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    currentPhase = 0;
    const auto window = startedWindow(kAllPanelsHeight);
    const QTemporaryDir folder;
    loadLimits(*window, folder, 10, shown);
    {
        const CountedLoop counted(caseName(
            shown ? "poll_all_changed_limits_shown" : "poll_all_changed_limits_closed", state));
        for (auto _ : state) {
            currentPhase ^= 1;
            pollAndPaint(*window);
            fake::calls().clear();
        }
    }
    currentPhase = 0;
}
BENCHMARK(BM_VantrelPollAllChangedLimits)->ArgName("shown")->Arg(0)->Arg(1);

// --- Start-up and peak memory ---------------------------------------------

// Runs the probe to its end and returns the peak memory it printed, in KiB;
// 0 when it failed.
long runProbe(const char* program) {
    int out[2];
    if (pipe(out) != 0) {
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>("-platform"),
                          const_cast<char*>("offscreen"), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    std::array<char, 256> buffer{};
    ssize_t got = 0;
    while (spawned == 0 && (got = read(out[0], buffer.data(), buffer.size())) > 0) {
        printed.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (spawned != 0) {
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto at = printed.find("VmHWM:");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        return 0;
    }
    return std::strtol(printed.c_str() + at + 6, nullptr, 10);
}

struct Probe {
    const char* name;
    const char* program;
    double seconds = 0;
    double peakKiB = 0;
};

// The window and its two floors, run in turn within every iteration (the
// first of the three moves on by one each time), so that a change in the
// machine's load falls on all three alike. The iteration's time is the
// window's; the counters give each probe's mean time and peak memory, and
// the window's ratios to the one-label floor.
void BM_VantrelStartup(benchmark::State& state) {
    std::array<Probe, 3> probes{{{"bare", VANTREL_STARTUP_BARE},
                                 {"one_label", VANTREL_STARTUP_ONE_LABEL},
                                 {"window", VANTREL_STARTUP}}};
    std::size_t first = 0;
    for (auto _ : state) {
        double windowSeconds = 0;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            Probe& probe = probes[(first + i) % probes.size()];
            const auto start = std::chrono::steady_clock::now();
            const long peak = runProbe(probe.program);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (peak == 0) {
                state.SkipWithError("a start-up probe failed");
                return;
            }
            probe.seconds += elapsed.count();
            probe.peakKiB += static_cast<double>(peak);
            if (&probe == &probes[2]) {
                windowSeconds = elapsed.count();
            }
        }
        first = (first + 1) % probes.size();
        state.SetIterationTime(windowSeconds);
    }
    for (const Probe& probe : probes) {
        const std::string name = probe.name;
        state.counters[name + "_ms"] =
            benchmark::Counter(probe.seconds * 1000.0, benchmark::Counter::kAvgIterations);
        state.counters[name + "_peak_KiB"] =
            benchmark::Counter(probe.peakKiB, benchmark::Counter::kAvgIterations);
    }
    const Probe& label = probes[1];
    const Probe& window = probes[2];
    state.counters["time_vs_one_label"] = window.seconds / label.seconds;
    state.counters["peak_vs_one_label"] = window.peakKiB / label.peakKiB;
}
BENCHMARK(BM_VantrelStartup)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// --- Recording ---------------------------------------------------------------

// Both sides write to /dev/null: the same sink for both, which measures the
// formatting and the system calls without filling the disk.
constexpr const char* kRecordingSink = "/dev/null";

void BM_VantrelPollRecording(benchmark::State& state) {
    const auto window = startedWindow(MeasurementWindow::kHeight);
    window->startRecording(QString::fromLatin1(kRecordingSink));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window->pollLines();
        fake::calls().clear();
    }
    state.counters["recording"] = window->recording() != nullptr ? 1 : 0;
    window->stopRecording();
}
BENCHMARK(BM_VantrelPollRecording);

// The floor: the same poll, then brenlow measure's writer for the same rows,
// each line's texts made once as its sweep keeps them.
void BM_VantrelPollPlusBrenlowWriter(benchmark::State& state) {
    const auto window = startedWindow(MeasurementWindow::kHeight);
    std::ofstream sink(kRecordingSink, std::ios::binary);
    const auto writer = brenlow::makeSampleWriter(brenlow::OutputFormat::Csv, sink);
    writer->begin();
    std::array<brenlow::LineReadingTexts, brenlow::kLineCount> texts;
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        texts[static_cast<std::size_t>(line)] =
            brenlow::lineReadingTexts(window->session()->line(line).counts(), ".");
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        window->pollLines();
        fake::calls().clear();
        const auto now = std::chrono::system_clock::now();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int line = 0; line < brenlow::kLineCount; ++line) {
            brenlow::Sample sample =
                brenlow::makeSample(0, line, window->session()->line(line).counts(),
                                    texts[static_cast<std::size_t>(line)]);
            sample.time = now;
            sample.secondsSinceStart = seconds;
            writer->write(sample);
        }
    }
}
BENCHMARK(BM_VantrelPollPlusBrenlowWriter);

long openFiles() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A day of polls at one a second: memory and file handles stay where the
// first hour left them (the trend ring full, the recording's buffers grown).
void BM_VantrelRecordingDay(benchmark::State& state) {
    constexpr int kHour = 3600;
    const auto window = startedWindow(MeasurementWindow::kHeight);
    std::chrono::milliseconds now{0};
    window->setTickClock([&now] { return now; });
    window->startRecording(QString::fromLatin1(kRecordingSink));
    long rssAfterHour = 0;
    long filesAfterHour = 0;
    for (auto _ : state) {
        for (int poll = 0; poll < 24 * kHour; ++poll) {
            now += std::chrono::milliseconds(1000);
            currentPhase = poll % 7 == 0 ? 1 : 0;
            window->pollLines();
            fake::calls().clear();
            if (poll % 1000 == 0) {
                QCoreApplication::processEvents();
            }
            if (poll == kHour) {
                rssAfterHour = residentKib();
                filesAfterHour = openFiles();
            }
        }
    }
    state.counters["rss_kib_after_hour"] = static_cast<double>(rssAfterHour);
    state.counters["rss_kib_after_day"] = static_cast<double>(residentKib());
    state.counters["fds_after_hour"] = static_cast<double>(filesAfterHour);
    state.counters["fds_after_day"] = static_cast<double>(openFiles());
    state.counters["samples"] =
        static_cast<double>(window->recording() != nullptr ? window->recording()->samples() : -1);
    window->stopRecording();
    currentPhase = 0;
}
BENCHMARK(BM_VantrelRecordingDay)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
