// The output window of the motor-control tool: card, pin pair, period and
// count settings, "Update Motor Control" with its flashing status bar.
#pragma once

#include "card/LoggedWriter.h"
#include "ostrine/logic/FlashFade.h"

#include <QColor>
#include <QPointer>
#include <QString>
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

namespace brenlow {
class LiveStatus;
}

namespace ostrine {

class DebugLogWindow;

class OutputWindow : public QWidget {
    Q_OBJECT

public:
    explicit OutputWindow(QWidget* parent = nullptr);

    // The window that shows the debug log; lines logged before it is set are
    // not kept anywhere.
    void setDebugLog(DebugLogWindow* window);

    // For tests, which step the fade tick by tick instead of waiting for the
    // flash timer: where the fade stands, and one tick of it.
    const FlashFade& flashFade() const { return fade; }
    void stepFlash();

signals:
    // An update made all its writes; the status bar shows summary and lights
    // up in flashColour (red when a write failed, green otherwise).
    void updateFinished(const QString& summary, const QColor& flashColour);
    // An update stopped before writing anything: no card, no pin pair, or no
    // pulses.
    void updateStopped();

protected:
    // Enter anywhere in the window presses the default button, unless a
    // focused button takes it for itself.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new window font sizes the controls again (fitToFont).
    void changeEvent(QEvent* event) override;

private:
    void logLine(const std::string& text);
    void showPeriod();
    void showCount();
    // Throws brenlow::ConversionError for a pulse count that is not an
    // integer.
    void updateMotorControl();
    void showDebugLog();
    void setStatusColour(Rgb colour);
    // Sizes the rows, check boxes, buttons and status bar as designed, or as
    // large as a larger window font needs so that no text is clipped, and
    // widens the window when the button row needs it.
    void fitToFont();
    void placeButtons();

    QWidget* settingsRow = nullptr;
    QGroupBox* cardGroup = nullptr;
    QComboBox* cardCombo = nullptr;
    QGroupBox* pinGroup = nullptr;
    QComboBox* pinCombo = nullptr;
    QGroupBox* pulseCountGroup = nullptr;
    QLineEdit* pulseCountEdit = nullptr;
    QGroupBox* periodGroup = nullptr;
    QSlider* periodSlider = nullptr;
    QGroupBox* countGroup = nullptr;
    QSlider* countSlider = nullptr;
    QWidget* buttonRow = nullptr;
    QCheckBox* directionCheck = nullptr;
    QCheckBox* ctrlCheck = nullptr;
    QCheckBox* selectCheck = nullptr;
    QPushButton* updateButton = nullptr;
    QPushButton* debugLogButton = nullptr;
    QStatusBar* statusBar = nullptr;
    // The status bar's one panel, spanning it with its text centred.
    QLabel* statusLabel = nullptr;
    // Tells assistive technology of each update's summary.
    brenlow::LiveStatus* liveStatus = nullptr;
    // Ticks the fade of the status bar's flash.
    QTimer* flashTimer = nullptr;
    // The buttons' sizes in the window font, and the button row they are
    // placed in at the window's starting width.
    QSize updateButtonSize;
    QSize debugLogButtonSize;
    QSize designedRow;

    QPointer<DebugLogWindow> debugLog;
    // Holds the failure flag of the current update.
    brenlow::LoggedWriter writer;
    FlashFade fade;
};

} // namespace ostrine
