#pragma once

#include <QFrame>

namespace vantrel {

// A frame that draws its border only when the area to paint reaches it. A
// reading box that changes repaints the panels beneath it, and redrawing their
// bevels for it would cost more than the box's own text.
class BevelFrame : public QFrame {
    Q_OBJECT

public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantrel
