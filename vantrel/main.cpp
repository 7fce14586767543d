#include "ErrorBox.h"
#include "MeasurementWindow.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title, which the error box shows as its caption. Set as
    // the application name (the display name defaults to it): Qt appends a
    // display name that was set on its own to every window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Brenlow Phase 2 eTest"));
    try {
        vantrel::MeasurementWindow window;
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        brenlow::showErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
