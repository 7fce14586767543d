#include "ErrorBox.h"
#include "MainUnit.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title, which the error box shows as its caption. Set as
    // the application name (the display name defaults to it) so that the
    // desktop does not append it to the window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Brenlow Phase 2 eTest"));
    // Ties the windows to the desktop entry org.brenlow.Vantrel.desktop (its menu entry and
    // icon); Wayland takes it as the application id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brenlow.Vantrel"));
    try {
        TMainForm form;
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        brenlow::showErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
