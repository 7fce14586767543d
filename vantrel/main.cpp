#include "core/FileSizeSignal.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/ProgramIdentity.h"
#include "widgets/ErrorBox.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    brenlow::failWritesAtFileSizeLimit();
    QApplication app(argc, argv);
    brenlow::applyAppIdentity(vantrel::programIdentity());
    try {
        vantrel::MeasurementWindow window;
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        brenlow::showErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
