/*
 * Pairs a line edit with a sibling label: moving, resizing, showing or hiding the edit carries
 * over to the label, and PlaceLabel alone works out its position.
 */
#include "LabeledEdit.h"

#include <QLabel>

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent)
    , fEditLabel(new QLabel(caption, parent)) {
    fEditLabel->setBuddy(this);
    setAccessibleName(caption);
}

void TLabeledEdit::SetBounds(const QRect& bounds) {
    setGeometry(bounds);
    PlaceLabel();
}

// The label is not a child of the edit, so Qt would leave it visible when the edit is hidden.
void TLabeledEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    fEditLabel->setVisible(visible);
}

void TLabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
    const int width = fEditLabel->sizeHint().width();
    // An edit at y 40 and 21 high puts the label at 40 + (21 - 13) / 2 = 44.
    fEditLabel->setGeometry(x() - LabelSpacing - width, y() + (height() - LabelHeight) / 2, width,
                            LabelHeight);
}
