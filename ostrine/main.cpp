#include "DebugLogWindow.h"
#include "OutputWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title, which the error box shows as its caption. Set as
    // the application name, which the display name defaults to, rather than as
    // the display name, which Qt would append to every window title: the
    // output window's caption is "Pulse Train Test" alone.
    QCoreApplication::setApplicationName("Ostrine");
    // Ties the windows to the desktop entry org.brenlow.Ostrine.desktop (its menu entry and
    // icon); Wayland takes it as the application id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brenlow.Ostrine"));

    ostrine::OutputWindow outputWindow;
    ostrine::DebugLogWindow debugLogWindow;
    outputWindow.setDebugLog(&debugLogWindow);
    outputWindow.show();
    return QApplication::exec();
}
