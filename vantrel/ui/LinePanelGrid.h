// The grid of the line panels, in rows as wide as the window holds: one stop
// for Tab, which enters it on the panel focused last (line 0 at first) and
// leaves it for the next control, and the arrow keys move between its panels
// (Left and Right to the line before and after, Up and Down a row, Home and
// End to the first and last line).
#pragma once

#include "vantrel/ui/BevelFrame.h"

#include <QList>

namespace vantrel {

class LinePanel;

class LinePanelGrid : public BevelFrame {
    Q_OBJECT

public:
    explicit LinePanelGrid(QWidget* parent);

    // Adds `panel` after the panels added before it.
    void addPanel(LinePanel* panel);

    // The panel Tab enters the grid on; none before the first is added.
    LinePanel* currentPanel() const;

signals:
    // A panel took the focus, from the keyboard or the mouse.
    void panelFocused(LinePanel* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel the arrow `key` moves to from panel `from`, or -1.
    int neighbour(int from, int key) const;
    int panelsInRow() const;
    // Makes panel `index` the one stop for Tab.
    void makeCurrent(int index);

    QList<LinePanel*> panels;
    int current = 0;
};

} // namespace vantrel
