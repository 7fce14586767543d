// The bit panel: one line's caption and its four readings.
#pragma once

#include "BevelFrame.h"
#include "LineReadings.h"

#include <cstdint>
#include <string_view>

class QGroupBox;
class QLabel;
class TLabeledEdit;

class TBitFrame : public BevelFrame {
    Q_OBJECT

public:
    explicit TBitFrame(QWidget* parent);

    // Writing BitIndex also sets IOGroup to the line's port (v div 8); every
    // write rebuilds the caption, which shows the line alone.
    uint8_t IOGroup() const { return fIOGroup; }
    void SetIOGroup(uint8_t value);
    uint8_t BitIndex() const { return fBitIndex; }
    void SetBitIndex(uint8_t value);
    uint16_t RegOffset() const { return fRegisterBank; }
    void SetRegOffset(uint16_t value);

    // The panel's background, shown around its controls.
    QColor Color() const;
    void SetColor(const QColor& color);

    // Reads this line on the given card and shows the four texts: duty cycle,
    // frequency, low and high pulse duration. A box whose text would not
    // change is left alone, so a steady line costs 5 reads and no repaint.
    void UpdateReadings(int32_t cardNum, std::string_view decimalSep);

    static constexpr int DesignWidth = 166;
    static constexpr int DesignHeight = 123;

    QFrame* Panel1;
    QLabel* BitNameLabel;
    TLabeledEdit* LoPulseEdit;
    TLabeledEdit* HiPulseEdit;
    TLabeledEdit* DutyCycleEdit;
    TLabeledEdit* FrequencyEdit;
    QGroupBox* IODirectionGroup;
    QGroupBox* EventDetection;
    TLabeledEdit* EventCounterEdit;

private:
    void UpdateBitName();

    uint8_t fIOGroup = 0;
    uint8_t fBitIndex = 0;
    uint16_t fRegisterBank = 0;
    LineMonitor fMonitor;
};
