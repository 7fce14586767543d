#include "vantrel/ui/FlowLayout.h"

#include <algorithm>

namespace vantrel {

FlowLayout::FlowLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // QLayout leaves its items to the subclass; the widgets stay with their
    // parent.
    qDeleteAll(items);
}

void FlowLayout::addItem(QLayoutItem* item) {
    items.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeHint() const {
    // One row of everything: a hint only, the layout works at any size.
    QSize hint;
    for (const QLayoutItem* item : items) {
        if (!item->isEmpty()) {
            const QSize size = item->sizeHint();
            hint.setWidth(hint.width() + size.width());
            hint.setHeight(std::max(hint.height(), size.height()));
        }
    }
    const QMargins margins = contentsMargins();
    return hint + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const {
    // As wide as the widest item, which a narrower row would cut.
    int widest = 0;
    for (const QLayoutItem* item : items) {
        if (!item->isEmpty()) {
            widest = std::max(widest, item->sizeHint().width());
        }
    }
    const QMargins margins = contentsMargins();
    return {widest + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return layOut(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    layOut(rect, true);
}

int FlowLayout::layOut(const QRect& rect, bool place) const {
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : std::as_const(items)) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // A new row unless this is the first item of the current one.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight;
            rowHeight = 0;
        }
        if (place) {
            item->setGeometry(QRect(QPoint(x, y), size));
        }
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace vantrel
