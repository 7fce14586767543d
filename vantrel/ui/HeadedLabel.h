// A value in a table of labels, as the trend window's statistics are: to
// assistive technology a label named by its text and labelled by its row's
// and its column's headings ("Frequency", "Max"), so that a screen reader
// tells which value it reads.
#pragma once

#include <QLabel>

namespace vantrel {

class HeadedLabel : public QLabel {
    Q_OBJECT

public:
    // The headings must outlive the label (siblings in one window do).
    HeadedLabel(const QString& text, QLabel* rowHeading, QLabel* columnHeading, QWidget* parent);

    QLabel* rowHeading() const { return row; }
    QLabel* columnHeading() const { return column; }

private:
    QLabel* row;
    QLabel* column;
};

} // namespace vantrel
