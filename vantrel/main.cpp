#include "ErrorBox.h"
#include "MainUnit.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brenlow Phase 2 eTest"));
    try {
        TMainForm form;
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
