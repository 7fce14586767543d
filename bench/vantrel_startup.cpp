// Start-up probe for the benchmark: shows a window and quits once it has
// painted. Built three times: with VANTREL_WINDOW it shows the measurement
// window as the program does, with its identity and icon, on the simulated
// driver;
// with VANTREL_ONE_LABEL a window of the same size with one line of text, the
// floor for a window that shows text (it loads the same font stack); with
// neither the empty window, which shows what the font system alone costs.
// Under `valgrind --tool=callgrind` it dumps the counts once the window has
// been painted, as the part "shown", so that the instructions to the shown
// window are read apart from those of the teardown. Its peak memory is read
// at the same point: what the program does once idle after its first paint
// (such as looking up the theme's icon) may run before it quits.
#include "bench/ResidentMemory.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VANTREL_CALLGRIND 1
#endif

#include <cstdio>

#ifdef VANTREL_WINDOW
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/ProgramIdentity.h"
#endif

namespace {

// The peak to the first paint, read once it has been drawn and flushed.
long peakAtFirstPaint = 0;

class QuitOnFirstPaint : public QObject {
public:
    explicit QuitOnFirstPaint(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting) {
            quitting = true;
            // After the paint has been drawn and flushed.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
#ifdef VANTREL_CALLGRIND
                CALLGRIND_DUMP_STATS_AT("shown");
#endif
                peakAtFirstPaint = peakResidentKib();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
#ifdef VANTREL_WINDOW
    brenlow::applyAppIdentity(vantrel::programIdentity());
    vantrel::MeasurementWindow window;
#else
    QWidget window;
    window.resize(508, 661);
#ifdef VANTREL_ONE_LABEL
    new QLabel(QStringLiteral("Start Reading"), &window);
#endif
#endif
    new QuitOnFirstPaint(&window);
    window.show();
    const int result = QApplication::exec();
    // "VmHWM: <n> kB", as the benchmark reads it.
    std::printf("VmHWM: %ld kB\n", peakAtFirstPaint);
    return result;
}
