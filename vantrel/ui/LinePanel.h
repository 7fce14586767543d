// The panel of one line: its caption and its four readings (low and high
// pulse duration, duty cycle, frequency). It takes the keyboard focus as one
// control, the style's focus frame marking it while it has it, and Enter
// asks for its trend; the readings take focus only from the mouse.
#pragma once

#include "vantrel/logic/LineMonitor.h"
#include "vantrel/ui/BevelFrame.h"

class QGroupBox;
class QLabel;

namespace vantrel {

class LabeledEdit;

class LinePanel : public BevelFrame {
    Q_OBJECT

public:
    explicit LinePanel(QWidget* parent);

    // The line the panel shows, 0-23; setting it shows "Bit <line> (Port <pin>)".
    int lineNumber() const { return line; }
    void setLineNumber(int newLine);

    // The panel's background, shown around its controls.
    QColor color() const;
    void setColor(const QColor& newColor);

    // Shows the texts of `texts` whose bits (LineMonitor::bit) are set in
    // `changed`, and leaves the other boxes alone: a steady line repaints
    // nothing.
    void showTexts(const LineTexts& texts, unsigned changed);

    // The designed size, kept while the window font's labels fit beside
    // their boxes; a larger font makes the panel as much larger as its
    // labels need.
    static constexpr int kWidth = 166;
    static constexpr int kHeight = 123;
    // The least room left of a reading's label for the designed layout to
    // stay: the panel's bevel. Once a label needs more, the panel grows to
    // give the labels the room its other controls keep from its edge.
    static constexpr int kLabelMargin = 2;
    static constexpr int kGrownLabelMargin = 9;

signals:
    // A double click on the panel, its readings included, or Enter.
    void trendRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The focus frame, over the background, while the panel has the focus
    // (QWidget repaints a focusable widget as it gains and loses it).
    void paintEvent(QPaintEvent* event) override;
    // A new palette recolours the caption's bar; a new font places the
    // readings again.
    void changeEvent(QEvent* event) override;

private:
    void updateCaption();
    void colourCaption();
    // The readings' boxes and labels where they were designed, moved right
    // and apart as far as labels in the panel's font need, and the panel and
    // its caption as much larger.
    void placeReadings();

    BevelFrame* bevelPanel;
    QLabel* captionLabel;
    LabeledEdit* lowPulseEdit;
    LabeledEdit* highPulseEdit;
    LabeledEdit* dutyCycleEdit;
    LabeledEdit* frequencyEdit;
    // Below the panel's visible area and never shown: the line's direction,
    // the kind of event to count and the event count.
    QGroupBox* portDirectionGroup;
    QGroupBox* countedEventGroup;
    LabeledEdit* eventCountEdit;

    int line = 0;
};

} // namespace vantrel
