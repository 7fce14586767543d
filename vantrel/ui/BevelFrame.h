#pragma once

#include <QFrame>

namespace vantrel {

// A frame that draws its border only when the area to paint reaches it. A
// reading box that changes repaints the panels beneath it, and redrawing their
// bevels for it would cost more than the box's own text. To assistive
// technology it is a panel that groups controls; a plain frame would be a
// "frame", which AT-SPI uses for windows.
class BevelFrame : public QFrame {
    Q_OBJECT

public:
    explicit BevelFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantrel
