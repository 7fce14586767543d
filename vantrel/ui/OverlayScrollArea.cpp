#include "vantrel/ui/OverlayScrollArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace vantrel {

OverlayScrollArea::OverlayScrollArea(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's own controls take the focus; the area and its bar are
    // no stops for Tab.
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // Over the content, which the viewport is stretched under.
    verticalScrollBar()->parentWidget()->raise();
}

void OverlayScrollArea::setContent(QWidget* content) {
    setWidget(content);
    content->installEventFilter(this);
    placeScrollBar();
}

void OverlayScrollArea::resizeEvent(QResizeEvent* event) {
    placeScrollBar();
    QScrollArea::resizeEvent(event);
}

bool OverlayScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        placeScrollBar();
        // The content is fitted to the viewport as the area next lays itself
        // out.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
}

void OverlayScrollArea::placeScrollBar() {
    const QWidget* content = widget();
    const bool needed =
        content != nullptr &&
        content->heightForWidth(std::max(width(), content->minimumSizeHint().width())) > height();
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (policy == verticalScrollBarPolicy()) {
        return;
    }
    setVerticalScrollBarPolicy(policy);
    // The viewport keeps the area's full width, under the bar.
    setViewportMargins(0, 0, needed ? -verticalScrollBar()->sizeHint().width() : 0, 0);
}

} // namespace vantrel
