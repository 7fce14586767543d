// Start-up probe for the benchmark: shows a window on the offscreen platform
// and quits once it has painted. Built three times: with VANTREL_WINDOW it
// shows the measurement window as the program does, on the simulated driver;
// without it a bare window of the same size, the baseline; with
// VANTREL_ONE_LABEL the bare window with one line of text, which shows what
// merely drawing text (the font system) costs over the baseline.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <iostream>
#include <string>

#ifdef VANTREL_WINDOW
#include "MainUnit.h"
#endif

namespace {

class QuitOnFirstPaint : public QObject {
public:
    explicit QuitOnFirstPaint(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fQuitting) {
            fQuitting = true;
            // After the paint has been drawn and flushed.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool fQuitting = false;
};

// The peak resident memory of this process image, "VmHWM: <n> kB", for the
// benchmark to read: unlike the rusage of a child, it does not include what
// the parent had before the exec.
void PrintPeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::cout << line << std::endl;
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
#ifdef VANTREL_WINDOW
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brenlow Phase 2 eTest"));
    TMainForm window;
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
    PrintPeakMemory();
    return result;
}
