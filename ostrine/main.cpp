#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"
#include "widgets/AppIdentity.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Ties the windows to the desktop entry org.brenlow.Ostrine.desktop: its
    // window class "Ostrine", its icon, and "Ostrine" as the error boxes'
    // caption, while the output window's own caption stays "Pulse Train Test".
    brenlow::applyAppIdentity({QStringLiteral("Ostrine"), QStringLiteral("org.brenlow.Ostrine"),
                               QStringLiteral("Ostrine")});

    ostrine::OutputWindow outputWindow;
    ostrine::DebugLogWindow debugLogWindow;
    outputWindow.setDebugLog(&debugLogWindow);
    outputWindow.show();
    return QApplication::exec();
}
