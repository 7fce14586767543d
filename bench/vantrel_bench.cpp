// Vantrel's costs, each beside its baseline in the same run:
//  - a tick in which no reading changed, against the 120 driver calls alone;
//  - a tick in which every reading changed (texts set and painted), against
//    setting and painting 96 plain line edits of the same size and font;
//  - start-up to the window painted, and peak memory, against a bare Qt
//    program showing an empty window of the same size (and, for reference,
//    the same window with one line of text).
// The driver is the scripted fake, whose recorded calls are cleared on every
// iteration in both the tick and its baseline.
#include "FakeKestly.h"
#include "Frame_Config.h"
#include "LabeledEdit.h"
#include "LineReadings.h"
#include "MainUnit.h"
#include "kestly.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Tall enough to show all 24 panels, so that every text set is painted.
constexpr int AllPanelsHeight = 1060;

// Two sets of counts per block offset between which every one of a line's
// four texts changes: 66.67%/33.33%, 1 MHz/992.063 KHz, 800µs/2ms.
int gPhase = 0;
uint32_t PhaseCount(uint32_t offset) {
    const bool second = gPhase != 0;
    switch (offset & 0xFF) {
    case 0x30:
        return second ? 2 : 1;
    case 0x34:
        return second ? 1 : 2;
    case 0x1C:
        return second ? 126 : 125;
    default:
        return second ? 200 : 100;
    }
}

void ScriptOneCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = fake::CardInfo{true, 0xC60, "Bench card", std::nullopt, 0};
    fake::script().answer = [](const fake::Call& call) { return PhaseCount(call.offset); };
}

void Settle(QWidget& window) {
    window.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The measurement window with its panels made and the timer held, so the
// benchmark drives the ticks.
std::unique_ptr<TMainForm> StartedForm(int height) {
    ScriptOneCard();
    auto form = std::make_unique<TMainForm>();
    form->resize(TMainForm::DesignWidth, height);
    form->ButtonShowPulseMeasurementsClick();
    form->Timer1->stop();
    Settle(*form);
    form->Timer1Timer();
    QCoreApplication::processEvents();
    fake::calls().clear();
    return form;
}

struct EditCounters : QObject {
    int textsSet = 0;
    int paints = 0;

    void Watch(QLineEdit* edit) {
        connect(edit, &QLineEdit::textChanged, this, [this] { ++textsSet; });
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    void Report(benchmark::State& state) const {
        state.counters["texts_set"] =
            benchmark::Counter(textsSet, benchmark::Counter::kAvgIterations);
        state.counters["edit_paints"] =
            benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    }
};

void WatchPanels(EditCounters& counters, const TMainForm& form) {
    for (TLabeledEdit* edit : form.FlowPanel1->findChildren<TLabeledEdit*>()) {
        if (edit->isVisibleTo(form.FlowPanel1)) {
            counters.Watch(edit);
        }
    }
}

// --- Tick with no changed reading -----------------------------------------

[[gnu::noinline]] void DriverCalls120(int32_t card) {
    for (int n = 0; n < LineCount; ++n) {
        const uint32_t base = BitRegisterBase(n);
        benchmark::DoNotOptimize(RelInPort(card, base + 0x30));
        benchmark::DoNotOptimize(RelInPort(card, base + 0x34));
        benchmark::DoNotOptimize(RelInPortL(card, base + 0x1C));
        benchmark::DoNotOptimize(RelInPort(card, base + 0x20));
        benchmark::DoNotOptimize(RelInPort(card, base + 0x24));
    }
}

void BM_VantrelDriverCalls120(benchmark::State& state) {
    ScriptOneCard();
    for (auto _ : state) {
        DriverCalls120(0);
        fake::calls().clear();
    }
}
BENCHMARK(BM_VantrelDriverCalls120);

void BM_VantrelTickUnchanged(benchmark::State& state) {
    const auto form = StartedForm(TMainForm::DesignHeight);
    EditCounters counters;
    WatchPanels(counters, *form);
    for (auto _ : state) {
        form->Timer1Timer();
        fake::calls().clear();
    }
    QCoreApplication::processEvents();
    counters.Report(state);
}
BENCHMARK(BM_VantrelTickUnchanged);

// --- Tick with every reading changed --------------------------------------

// The plain edits stand where the panels' edits stand, with their size and
// font, alone in a window of the same size.
struct PlainEdits {
    QWidget window;
    std::vector<QLineEdit*> edits;
    std::array<std::vector<QString>, 2> texts;
};

std::unique_ptr<PlainEdits> PlainEditsLike(const TMainForm& form) {
    auto plain = std::make_unique<PlainEdits>();
    plain->window.resize(form.size());
    for (int phase = 0; phase < 2; ++phase) {
        gPhase = phase;
        for (int n = 0; n < LineCount; ++n) {
            const uint32_t base = BitRegisterBase(n);
            const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
            auto& texts = plain->texts[static_cast<std::size_t>(phase)];
            texts.push_back(
                text(DutyCycleText(static_cast<uint16_t>(PhaseCount(base + 0x30)),
                                   static_cast<uint16_t>(PhaseCount(base + 0x34)), ".")));
            texts.push_back(text(FrequencyText(PhaseCount(base + 0x1C), ".")));
            texts.push_back(
                text(PulseDurationText(static_cast<uint16_t>(PhaseCount(base + 0x20)))));
            texts.push_back(
                text(PulseDurationText(static_cast<uint16_t>(PhaseCount(base + 0x24)))));
        }
    }
    for (int n = 0; n < LineCount; ++n) {
        const auto* frame =
            qobject_cast<const TBitFrame*>(form.FlowPanel1->layout()->itemAt(n)->widget());
        for (const QLineEdit* like : {static_cast<const QLineEdit*>(frame->DutyCycleEdit),
                                      static_cast<const QLineEdit*>(frame->FrequencyEdit),
                                      static_cast<const QLineEdit*>(frame->LoPulseEdit),
                                      static_cast<const QLineEdit*>(frame->HiPulseEdit)}) {
            auto* edit = new QLineEdit(&plain->window);
            edit->setReadOnly(true);
            edit->setFont(like->font());
            edit->setGeometry(QRect(like->mapTo(&form, QPoint(0, 0)), like->size()));
            plain->edits.push_back(edit);
        }
    }
    return plain;
}

[[gnu::noinline]] void SetAndPaintPlainEdits(PlainEdits& plain, int phase) {
    const auto& texts = plain.texts[static_cast<std::size_t>(phase)];
    for (std::size_t i = 0; i < plain.edits.size(); ++i) {
        plain.edits[i]->setText(texts[i]);
    }
    QCoreApplication::processEvents();
}

[[gnu::noinline]] void TickAndPaint(TMainForm& form) {
    form.Timer1Timer();
    QCoreApplication::processEvents();
}

void BM_VantrelSet96PlainEdits(benchmark::State& state) {
    const auto form = StartedForm(AllPanelsHeight);
    const auto plain = PlainEditsLike(*form);
    Settle(plain->window);
    EditCounters counters;
    for (QLineEdit* edit : plain->edits) {
        counters.Watch(edit);
    }
    int phase = 0;
    for (auto _ : state) {
        phase ^= 1;
        SetAndPaintPlainEdits(*plain, phase);
    }
    counters.Report(state);
}
BENCHMARK(BM_VantrelSet96PlainEdits);

void BM_VantrelTickAllChanged(benchmark::State& state) {
    const auto form = StartedForm(AllPanelsHeight);
    EditCounters counters;
    WatchPanels(counters, *form);
    for (auto _ : state) {
        gPhase ^= 1;
        TickAndPaint(*form);
        fake::calls().clear();
    }
    counters.Report(state);
}
BENCHMARK(BM_VantrelTickAllChanged);

// --- Start-up and peak memory ---------------------------------------------

// Runs the probe to its end and returns the peak memory it printed, in KiB;
// 0 when it failed.
long RunProbe(const char* program) {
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

void RunStartup(benchmark::State& state, const char* program) {
    double peakKiB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const long peak = RunProbe(program);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (peak == 0) {
            state.SkipWithError("the start-up probe failed");
            break;
        }
        state.SetIterationTime(elapsed.count());
        peakKiB += static_cast<double>(peak);
    }
    state.counters["peak_rss_KiB"] =
        benchmark::Counter(peakKiB, benchmark::Counter::kAvgIterations);
}

void BM_VantrelStartupBareWindow(benchmark::State& state) {
    RunStartup(state, VANTREL_STARTUP_BARE);
}
BENCHMARK(BM_VantrelStartupBareWindow)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_VantrelStartupOneLabel(benchmark::State& state) {
    RunStartup(state, VANTREL_STARTUP_ONE_LABEL);
}
BENCHMARK(BM_VantrelStartupOneLabel)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_VantrelStartup(benchmark::State& state) {
    RunStartup(state, VANTREL_STARTUP);
}
BENCHMARK(BM_VantrelStartup)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
