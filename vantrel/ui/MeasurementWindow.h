// The measurement window: the card list, Start/Stop, the grid of 24 line
// panels polled once a second, and the register console (built complete but
// hidden; automation reaches it through the accessibility tree).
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

namespace vantrel {

class BevelFrame;

class MeasurementWindow : public QWidget {
    Q_OBJECT

public:
    explicit MeasurementWindow(QWidget* parent = nullptr);

    // The card the last poll read: the card list's selected index at that
    // moment, -1 when nothing was selected (and before the first poll).
    int32_t cardNumber() const { return polledCard; }

    // One poll, as every tick of the poll timer makes it: the card from the
    // card list, then the line panels of the grid in line order. An item of
    // the grid that is not a line panel throws. Public so that tests and
    // benchmarks can poll at their own pace.
    void pollLines();

    static constexpr int kWidth = 508;
    static constexpr int kHeight = 661;

signals:
    // After each poll that reached every line.
    void linesPolled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A change of colour scheme recolours port B's panels.
    void changeEvent(QEvent* event) override;

private:
    void buildRegisterConsole();
    // Start: creates the 24 line panels on the first press only, then starts
    // the poll timer. Stop: halts the timer; the panels keep their last texts.
    void toggleReading();
    void createLinePanels();
    void colourPortB();
    // The console's buttons, each with its access width in bits.
    void writeMemory(int width);
    void readMemory(int width);
    void logAccess(AccessDirection direction, int width, uint16_t offset, uint32_t value,
                   uint16_t status);
    // Gives the offset and data panels half the window's width each.
    void placeInputPanels();

    QComboBox* cardCombo;
    QFrame* registerConsole;
    QFrame* offsetPanel;
    QLabel* offsetLabel;
    QLineEdit* offsetEdit;
    QFrame* dataPanel;
    QLabel* dataLabel;
    QLineEdit* dataEdit;
    QGroupBox* memoryGroup;
    QPushButton* write8Button;
    QPushButton* write16Button;
    QPushButton* write32Button;
    QPushButton* read8Button;
    QPushButton* read16Button;
    QPushButton* read32Button;
    QPlainTextEdit* accessLog;
    QPushButton* startStopButton;
    BevelFrame* linePanelGrid;
    QTimer* pollTimer;

    std::string decimalSeparator;
    bool linePanelsCreated = false;
    int32_t polledCard = -1;
};

} // namespace vantrel
