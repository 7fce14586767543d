// Lays its widgets out left to right in the order they were added, starting a
// new row when the next one does not fit the width; each keeps its size hint.
// It asks for no more than the width of its widest item, and the height its
// rows take at a width (heightForWidth) is for a scroll area to give room to.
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
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only works out where when `place` is
    // false); returns the height the rows take, margins included.
    int layOut(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items;
};

} // namespace vantrel
