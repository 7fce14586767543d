#include "vantrel/ui/LabeledEdit.h"

#include <QLabel>

namespace vantrel {

LabeledEdit::LabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent)
    , captionLabel(new QLabel(caption, parent)) {
    captionLabel->setBuddy(this);
    setAccessibleName(caption);
}

void LabeledEdit::setBounds(const QRect& bounds) {
    setGeometry(bounds);
    placeLabel();
}

void LabeledEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    captionLabel->setVisible(visible);
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void LabeledEdit::placeLabel() {
    const int width = captionLabel->sizeHint().width();
    captionLabel->setGeometry(x() - kLabelSpacing - width, y() + (height() - kLabelHeight) / 2,
                              width, kLabelHeight);
}

} // namespace vantrel
