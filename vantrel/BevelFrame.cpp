#include "BevelFrame.h"

#include <QPaintEvent>

void BevelFrame::paintEvent(QPaintEvent* event) {
    if (contentsRect().contains(event->rect())) {
        return;
    }
    QFrame::paintEvent(event);
}
