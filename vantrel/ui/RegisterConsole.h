// The register console: an offset and a value in hexadecimal, reads and
// writes of 8, 16 and 32 bits in the memory space of the card the session has
// chosen, and a log of every access. Nothing in the measurement window shows
// it; the window builds it on the first request and places it (see
// MeasurementWindow::ensureRegisterConsole), and automation reaches it
// through the accessibility tree as "Register access".
#pragma once

#include "card/RegisterAccess.h"

#include <QFrame>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantrel {

class MeasurementSession;

class RegisterConsole : public QFrame {
    Q_OBJECT

public:
    // Hidden, 502 by 171 pixels, inside `window`, over which it shows its
    // error boxes (a text that is not hexadecimal); `session`, which must
    // outlive it, chooses the card.
    RegisterConsole(const MeasurementSession& session, QWidget* window);

    // The controls Tab reaches, in order.
    std::array<QWidget*, 9> tabChain() const;

    // Gives the offset and data panels half of `windowWidth` each.
    void placeInputPanels(int windowWidth);

private:
    // The buttons, each with its access width in bits.
    void writeMemory(int width);
    void readMemory(int width);
    void logAccess(brenlow::AccessDirection direction, int width, uint16_t offset, uint32_t value,
                   uint16_t status);

    const MeasurementSession& measurement;
    QFrame* offsetPanel = nullptr;
    QLabel* offsetLabel = nullptr;
    QLineEdit* offsetEdit = nullptr;
    QFrame* dataPanel = nullptr;
    QLabel* dataLabel = nullptr;
    QLineEdit* dataEdit = nullptr;
    QGroupBox* memoryGroup = nullptr;
    QPushButton* write8Button = nullptr;
    QPushButton* write16Button = nullptr;
    QPushButton* write32Button = nullptr;
    QPushButton* read8Button = nullptr;
    QPushButton* read16Button = nullptr;
    QPushButton* read32Button = nullptr;
    QPlainTextEdit* accessLog = nullptr;
};

} // namespace vantrel
