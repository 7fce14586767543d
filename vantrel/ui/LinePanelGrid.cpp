/*
 * Lays the line panels out in wrapping rows and gives one of them at a time the focus policy that
 * Tab stops on. The grid filters its panels' events. A key press only hands the focus on, and the
 * focus-in that follows, like one from a click, moves the Tab stop and is signalled.
 */
#include "vantrel/ui/LinePanelGrid.h"

#include "vantrel/ui/FlowLayout.h"
#include "vantrel/ui/LinePanel.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace vantrel {

LinePanelGrid::LinePanelGrid(QWidget* parent)
    : BevelFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto* flow = new FlowLayout(this);
    // The border inside the bevel.
    flow->setContentsMargins(1, 1, 1, 1);
}

void LinePanelGrid::addPanel(LinePanel* panel) {
    layout()->addWidget(panel);
    panels.append(panel);
    panel->installEventFilter(this);
    // Only the first panel added matches: the list then holds 1, and 1 - 1 equals the initial
    // current of 0.
    panel->setFocusPolicy(panels.size() - 1 == current ? Qt::StrongFocus : Qt::ClickFocus);
}

LinePanel* LinePanelGrid::currentPanel() const {
    return panels.isEmpty() ? nullptr : panels.at(current);
}

bool LinePanelGrid::eventFilter(QObject* watched, QEvent* event) {
    // The cast pointer is only compared, so an object that is no panel gives -1.
    const auto index = static_cast<int>(panels.indexOf(static_cast<LinePanel*>(watched)));
    if (index < 0) {
        return BevelFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        makeCurrent(index);
        emit panelFocused(panels.at(index));
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the keypad carry KeypadModifier, so it is masked out; with Ctrl, Shift or Alt
        // held the key goes on to the panel.
        const int next = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
                             ? neighbour(index, key->key())
                             : -1;
        if (next >= 0) {
            // Moved by the keyboard: the style marks the panel as focused.
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            panels.at(next)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return BevelFrame::eventFilter(watched, event);
}

int LinePanelGrid::neighbour(int from, int key) const {
    const auto count = static_cast<int>(panels.size());
    int to = -1;
    switch (key) {
    case Qt::Key_Left:
        to = from - 1;
        break;
    case Qt::Key_Right:
        to = from + 1;
        break;
    case Qt::Key_Up:
        to = from - panelsInRow();
        break;
    case Qt::Key_Down:
        to = from + panelsInRow();
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    default:
        return -1;
    }
    // A move past either end stays put, and the key is still consumed: with 24 panels, 4 in a row,
    // Down from 22 gives 26, so 22.
    return to >= 0 && to < count ? to : from;
}

int LinePanelGrid::panelsInRow() const {
    int inRow = 0;
    for (const LinePanel* panel : panels) {
        // Panels of one row share their y, so the first that differs starts row two.
        if (panel->y() != panels.first()->y()) {
            break;
        }
        ++inRow;
    }
    return std::max(inRow, 1);
}

void LinePanelGrid::makeCurrent(int index) {
    if (index == current) {
        return;
    }
    panels.at(current)->setFocusPolicy(Qt::ClickFocus);
    current = index;
    panels.at(current)->setFocusPolicy(Qt::StrongFocus);
}

} // namespace vantrel
