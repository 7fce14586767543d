// The measurement window: the card list, Start/Stop, the grid of 24 bit
// panels refreshed once a second, and the register console (built complete
// but hidden).
#pragma once

#include "RegisterAccess.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The card every reading of the current tick uses; refreshed from
    // CardCombo at the start of each tick (-1 when nothing is selected).
    int32_t CardNum = -1;

    // Runs once, from the constructor: the window font, LogMemo's face, the
    // card list.
    void FormCreate();
    // Start: creates the 24 bit panels on the first press only, then starts
    // Timer1. Stop: halts Timer1; the panels keep their last texts.
    void ButtonShowPulseMeasurementsClick();
    // One poll: CardNum from CardCombo, then the first 24 panels of
    // FlowPanel1 in line order. A child that is not a bit panel throws.
    void Timer1Timer();
    // The console's buttons; Sender's "Tag" property is the width in bits.
    void WriteButtonClick(QObject* Sender);
    void ReadButtonClick(QObject* Sender);
    void LogAccess(AccessDirection direction, int width, uint16_t offset, uint32_t value,
                   uint16_t status);
    // Gives OffPanel and DataPanel half the window's width each.
    void FormResize();

    QComboBox* CardCombo;
    QFrame* Panel1;
    QFrame* OffPanel;
    QLabel* Label1;
    QLineEdit* OffEdit;
    QFrame* DataPanel;
    QLabel* Label2;
    QLineEdit* DataEdit;
    QGroupBox* MemGroup;
    QPushButton* MWrite8Button;
    QPushButton* MWrite16Button;
    QPushButton* MWrite32Button;
    QPushButton* MRead8Button;
    QPushButton* MRead16Button;
    QPushButton* MRead32Button;
    QPlainTextEdit* LogMemo;
    QPushButton* ButtonShowPulseMeasurements;
    QFrame* FlowPanel1;
    QTimer* Timer1;

    static constexpr int DesignWidth = 508;
    static constexpr int DesignHeight = 661;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildRegisterConsole();
    void CreateBitFrames();

    std::string fDecimalSeparator;
    bool fBitFramesCreated = false;
};
