#include "vantrel/ui/BevelFrame.h"

#include <QPaintEvent>

namespace vantrel {

void BevelFrame::paintEvent(QPaintEvent* event) {
    if (contentsRect().contains(event->rect())) {
        return;
    }
    QFrame::paintEvent(event);
}

} // namespace vantrel
