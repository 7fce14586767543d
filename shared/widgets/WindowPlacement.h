// Where a top-level window opens: centred in the screen's available area, and
// never with its title bar out of reach.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace brenlow {

// Top-left corner that centres a window of `size` in `available`. A window
// larger than the area along an axis starts at the area's edge on that axis
// instead, so its title bar and left edge stay on screen (the rest reachable
// by moving or resizing it).
QPoint centredPosition(const QSize& size, const QRect& available);

// Moves a window that is not shown yet to centredPosition on its screen.
void centreOnScreen(QWidget* window);

} // namespace brenlow
