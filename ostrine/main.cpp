#include "LogUnit.h"
#include "MainUnit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName("Ostrine");

    TMainForm mainForm;
    TLogForm logForm;
    mainForm.SetLogForm(&logForm);
    mainForm.show();
    return QApplication::exec();
}
