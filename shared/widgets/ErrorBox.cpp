#include "ErrorBox.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace brenlow {

void showErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace brenlow
