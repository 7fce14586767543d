/*
 * Shows the output window, wired to a debug log window that starts hidden; both need the
 * QApplication first and go before it is destroyed.
 */
#include "core/FileSizeSignal.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"
#include "ostrine/ui/ProgramIdentity.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    brenlow::failWritesAtFileSizeLimit();
    QApplication app(argc, argv);
    brenlow::applyAppIdentity(ostrine::programIdentity());

    ostrine::OutputWindow outputWindow;
    ostrine::DebugLogWindow debugLogWindow;
    outputWindow.setDebugLog(&debugLogWindow);
    outputWindow.show();
    return QApplication::exec();
}
