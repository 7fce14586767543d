// A scroll area for a widget whose rows follow its width, as the line panels
// do: its vertical scroll bar appears only when the widget, laid out at the
// area's full width, is taller than the area, and then lies over the widget's
// right edge instead of narrowing it, so that a row holds as many panels as
// it does without the bar. Where everything fits, the widget fills the area
// exactly as it would without one. A horizontal bar appears, beside the
// widget, only when the area is narrower than the widget's minimum width.
#pragma once

#include <QScrollArea>

namespace vantrel {

class OverlayScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit OverlayScrollArea(QWidget* parent);

    // Takes `content`, resized to the area's width and to the height of its
    // rows at that width, or to the area's height if that is more.
    void setContent(QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The content's rows changed: the bar may be needed now, or no longer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeScrollBar();
};

} // namespace vantrel
