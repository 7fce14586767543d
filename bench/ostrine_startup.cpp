// A program that starts, shows its window, and quits as soon as the window
// has been painted once: Ostrine's two windows with its identity and icon, or
// (OSTRINE_STARTUP_BARE) one empty window of the same size, the floor any Qt program pays, or
// (OSTRINE_STARTUP_TEXT) that window with one line of text, the floor of any
// window that shows text, font loading included. On quitting it
// prints its peak resident memory in KiB (VmHWM) to the first paint: the
// parent's own rusage would count the pages the child inherited from it at
// fork, and what the program does once idle after its first paint (such as
// looking up the theme's icon) may run before it quits.
//
// Under `valgrind --tool=callgrind` it dumps the counts once the window has
// been painted, as the part "shown", so that the instructions to the shown
// window are read apart from those of the teardown.
#include "bench/ResidentMemory.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define OSTRINE_CALLGRIND 1
#endif

#include <cstdio>

#if defined(OSTRINE_STARTUP_TEXT)
#include <QLabel>
#elif !defined(OSTRINE_STARTUP_BARE)
#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"
#include "ostrine/ui/ProgramIdentity.h"
#endif

namespace {

// Read once the first paint has been drawn and flushed.
long peakAtFirstPaint = 0;

class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting) {
            quitting = true;
            // After the paint has been drawn and flushed.
            QTimer::singleShot(0, qApp, [] {
#ifdef OSTRINE_CALLGRIND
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
    QuitAfterFirstPaint quitter;
#if defined(OSTRINE_STARTUP_BARE) || defined(OSTRINE_STARTUP_TEXT)
    QWidget window;
    window.resize(400, 225);
#ifdef OSTRINE_STARTUP_TEXT
    QLabel text("Pulse Train Test", &window);
#endif
#else
    brenlow::applyAppIdentity(ostrine::programIdentity());
    ostrine::OutputWindow window;
    ostrine::DebugLogWindow debugLogWindow;
    window.setDebugLog(&debugLogWindow);
#endif
    window.installEventFilter(&quitter);
    window.show();
    const int result = QApplication::exec();
    std::printf("%ld\n", peakAtFirstPaint);
    return result;
}
