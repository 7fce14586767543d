// A line edit with its caption label on its left, the label following the
// edit's place, visibility and caption; the label is the edit's buddy, and its
// caption the edit's accessible name.
#pragma once

#include <QLineEdit>

class QLabel;

namespace vantrel {

class LabeledEdit : public QLineEdit {
    Q_OBJECT

public:
    // The label is a sibling of the edit (same parent), kLabelHeight tall
    // (or as tall as its font needs, if more) and as wide as its caption,
    // kLabelSpacing pixels left of the edit and centred on it vertically.
    LabeledEdit(const QString& caption, QWidget* parent);

    QLabel* label() const { return captionLabel; }

    // Places the edit and its label at once; a hidden edit gets its move and
    // resize events only when shown, too late for its label.
    void setBounds(const QRect& bounds);

    void setVisible(bool visible) override;

    static constexpr int kLabelHeight = 13;
    static constexpr int kLabelSpacing = 3;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabel();

    QLabel* captionLabel;
};

} // namespace vantrel
