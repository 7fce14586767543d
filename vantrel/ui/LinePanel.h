// The panel of one line: its caption and its four readings (low and high
// pulse duration, duty cycle, frequency).
#pragma once

#include "vantrel/logic/LineMonitor.h"
#include "vantrel/ui/BevelFrame.h"

#include <cstdint>
#include <string_view>

class QGroupBox;
class QLabel;

namespace vantrel {

class LabeledEdit;

class LinePanel : public BevelFrame {
    Q_OBJECT

public:
    explicit LinePanel(QWidget* parent);

    // The line the panel reads, 0-23; setting it also sets port() to the
    // line's port (line / 8) and shows "Bit <line> (Port <letter><pin>)".
    int lineNumber() const { return line; }
    void setLineNumber(int newLine);

    // Kept for the panel's owner and shown nowhere: the caption shows the line
    // alone, and the readings use the line alone. Setting either rebuilds the
    // caption all the same.
    int port() const { return portNumber; }
    void setPort(int newPort);
    uint16_t registerBank() const { return bank; }
    void setRegisterBank(uint16_t newBank);

    // The panel's background, shown around its controls.
    QColor color() const;
    void setColor(const QColor& newColor);

    // Reads this line on the given card and shows the four texts. A box whose
    // text would not change is left alone, so a steady line costs 5 reads and
    // no repaint.
    void updateReadings(int32_t card, std::string_view decimalSeparator);

    // The counts and texts of the last update.
    const LineMonitor& readings() const { return monitor; }

    static constexpr int kWidth = 166;
    static constexpr int kHeight = 123;

signals:
    // A double click on the panel, its readings included.
    void trendRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCaption();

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
    int portNumber = 0;
    uint16_t bank = 0;
    LineMonitor monitor;
};

} // namespace vantrel
