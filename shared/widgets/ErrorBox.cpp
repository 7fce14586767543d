/*
 * Builds the error box on the stack and blocks in exec until it closes.
 */
#include "widgets/ErrorBox.h"

#include "widgets/AppIdentity.h"

#include <QMessageBox>

namespace brenlow {

void showErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace brenlow
