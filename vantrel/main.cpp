#include "vantrel/ui/MeasurementWindow.h"
#include "widgets/AppIdentity.h"
#include "widgets/ErrorBox.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Ties the window to the desktop entry org.brenlow.Vantrel.desktop: its
    // window class "Vantrel" and its icon. Error boxes are captioned with the
    // application title "Brenlow Phase 2 eTest".
    brenlow::applyAppIdentity({QStringLiteral("Vantrel"), QStringLiteral("org.brenlow.Vantrel"),
                               QStringLiteral("Brenlow Phase 2 eTest")});
    try {
        vantrel::MeasurementWindow window;
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        brenlow::showErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
