#include "vantrel/ui/LabeledEdit.h"

#include <QLabel>

#include <algorithm>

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
    const QSize hint = captionLabel->sizeHint();
    const int labelHeight = std::max(kLabelHeight, hint.height());
    captionLabel->setGeometry(x() - kLabelSpacing - hint.width(),
                              y() + (height() - labelHeight + 1) / 2, hint.width(), labelHeight);
}

} // namespace vantrel
