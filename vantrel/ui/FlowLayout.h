// Lays its widgets out left to right in the order they were added, starting a
// new row when the next one does not fit the width; each keeps its size hint.
// It never asks for more room than it has: what does not fit is cut off by
// the parent, as there is no scrolling.
#pragma once

#include <QLayout>
#include <QList>

namespace vantrel {

class FlowLayout : public QLayout {
    Q_OBJECT

public:
    explicit FlowLayout(QWidget* parent);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items;
};

} // namespace vantrel
