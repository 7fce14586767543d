// The main window of the motor-control tool: card, pin pair, period and count
// settings, "Update Motor Control" with its flashing status bar.
#pragma once

#include "Flash.h"
#include "LoggedWrites.h"

#include <QPointer>
#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class TLogForm;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The window that shows the debug log; lines logged before it is set are
    // not kept anywhere.
    void SetLogForm(TLogForm* logForm);

    // Appends a line to the debug log, shown or not.
    void LogLine(const std::string& text);

    void FormCreate();
    void MotorControlFrequencyTrackChange();
    void MotorControlCountTrackChange();
    // Throws brenlow::ConversionError for a pulse count that is not an integer.
    void GenerateButtonClick();
    void LogButtonClick();
    void FlashTimeTimer();

    // The flash colour of the last update that ran.
    Rgb FlashColor() const { return fFlashColor; }
    // Whether any write of the last update failed.
    bool Failed() const { return fWrites.Failed(); }

    QWidget* Panel2;
    QGroupBox* GroupBox2;
    QComboBox* CardCombo;
    QGroupBox* GroupBox1;
    QComboBox* PinCombo;
    QGroupBox* GroupBox3;
    QLineEdit* PulseCountEdit;
    QGroupBox* MotorControlFrequencyGroup;
    QSlider* MotorControlFrequencyTrack;
    QGroupBox* MotorControlCountGroup;
    QSlider* MotorControlCountTrack;
    QWidget* Panel1;
    QCheckBox* cbMCS1_DIR;
    QCheckBox* cbMCS1_CTRL;
    QCheckBox* cbMCS1_SEL;
    QPushButton* GenerateButton;
    QPushButton* LogButton;
    QStatusBar* MainStatus;
    // The status bar's one panel, spanning it with its text centred.
    QLabel* MainStatusPanel;
    // Its dynamic property "tag" is the flash counter.
    QTimer* FlashTime;

protected:
    // Enter anywhere in the window presses the default button, unless a
    // focused button takes it for itself.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetStatusColor(Rgb color);
    void PlacePanel1Buttons();

    QPointer<TLogForm> fLogForm;
    // Holds fFailed, the failure flag of the current update.
    LoggedWrites fWrites;
    Rgb fFlashColor = kFlashGreen;
};
