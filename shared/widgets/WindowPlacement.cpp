/*
 * Centres a window by halving the space left over on each axis.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace brenlow {

QPoint centredPosition(const QSize& size, const QRect& available) {
    // Half the slack, or 0 when the window is wider: width 800 in 1000 at left 100 gives 200.
    const int x = available.left() + std::max(0, (available.width() - size.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - size.height()) / 2);
    return {x, y};
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        window->move(centredPosition(window->size(), screen->availableGeometry()));
    }
}

} // namespace brenlow
