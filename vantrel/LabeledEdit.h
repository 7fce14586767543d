// A line edit with its caption label on its left, the label following the
// edit's place, visibility and caption; the label is the edit's buddy, and its
// caption the edit's accessible name.
#pragma once

#include <QLineEdit>

class QLabel;

class TLabeledEdit : public QLineEdit {
    Q_OBJECT

public:
    // The label is a sibling of the edit (same parent), as tall as LabelHeight
    // and as wide as its caption, LabelSpacing pixels left of the edit and
    // centred on it vertically.
    TLabeledEdit(const QString& caption, QWidget* parent);

    QLabel* EditLabel() const { return fEditLabel; }

    // Places the edit and its label at once; a hidden edit gets its move and
    // resize events only when shown, too late for its label.
    void SetBounds(const QRect& bounds);

    void setVisible(bool visible) override;

    static constexpr int LabelHeight = 13;
    static constexpr int LabelSpacing = 3;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceLabel();

    QLabel* fEditLabel;
};
