#include "vantrel/ui/BevelFrame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>

namespace vantrel {

namespace {

// Bevel frames, and the panels and grid made of them, by their own class.
QAccessibleInterface* bevelFrameAccessible(const QString& className, QObject* object) {
    auto* frame = qobject_cast<BevelFrame*>(object);
    if (frame == nullptr || className != QLatin1String(frame->metaObject()->className())) {
        return nullptr;
    }
    return new QAccessibleWidget(frame, QAccessible::Grouping);
}

} // namespace

BevelFrame::BevelFrame(QWidget* parent)
    : QFrame(parent) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&bevelFrameAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
}

void BevelFrame::paintEvent(QPaintEvent* event) {
    if (contentsRect().contains(event->rect())) {
        return;
    }
    QFrame::paintEvent(event);
}

} // namespace vantrel
