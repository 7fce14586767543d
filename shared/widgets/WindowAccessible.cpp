/*
 * Appends a window's LiveStatus to its accessible children, one index after those
 * QAccessibleWidget counts. The three overrides look the status up afresh and must agree on that
 * index.
 */
#include "widgets/WindowAccessible.h"

#include "widgets/LiveStatus.h"

#include <QWidget>

namespace brenlow {

namespace {

QAccessibleInterface* liveStatusOf(const QWidget* window) {
    auto* status = window->findChild<LiveStatus*>(QString(), Qt::FindDirectChildrenOnly);
    return status != nullptr ? QAccessible::queryAccessibleInterface(status) : nullptr;
}

} // namespace

WindowAccessible::WindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

int WindowAccessible::childCount() const {
    return QAccessibleWidget::childCount() + (liveStatusOf(widget()) != nullptr ? 1 : 0);
}

QAccessibleInterface* WindowAccessible::child(int index) const {
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets) {
        return QAccessibleWidget::child(index);
    }
    // With three children from the base class, index 3 is the status, or null if there is none,
    // and 4 is null.
    return index == widgets ? liveStatusOf(widget()) : nullptr;
}

int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child != nullptr && child == liveStatusOf(widget())) {
        return QAccessibleWidget::childCount();
    }
    return QAccessibleWidget::indexOfChild(child);
}

} // namespace brenlow
