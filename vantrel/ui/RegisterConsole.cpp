#include "vantrel/ui/RegisterConsole.h"

#include "card/CardRegisters.h"
#include "core/IntegerConversion.h"
#include "core/TextFormat.h"
#include "vantrel/logic/MeasurementSession.h"
#include "vantrel/ui/MonospaceFont.h"
#include "widgets/ErrorBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// An offset or data text is hexadecimal; the "$" makes the integer
// conversion read it so, and its error names the text with the "$".
int32_t hexEditValue(const QLineEdit* edit) {
    return brenlow::parseInteger("$" + edit->text().toStdString());
}

} // namespace

RegisterConsole::RegisterConsole(const MeasurementSession& session, QWidget* window)
    : QFrame(window)
    , measurement(session) {
    setObjectName(QStringLiteral("registerConsole"));
    setAccessibleName(QStringLiteral("Register access"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setMinimumWidth(500);
    setFixedHeight(171);
    resize(502, 171);

    // A caption above its box, both as wide as the panel less its edges.
    const auto inputPanel = [this](const char* name, const QRect& place, const QString& caption,
                                   const char* labelName, const QString& text, const char* editName,
                                   QLabel*& label, QLineEdit*& edit) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QLatin1String(name));
        panel->setAccessibleName(caption);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setGeometry(place);
        label = new QLabel(caption, panel);
        label->setObjectName(QLatin1String(labelName));
        label->setFixedHeight(16);
        edit = new QLineEdit(text, panel);
        edit->setObjectName(QLatin1String(editName));
        edit->setAccessibleName(caption);
        edit->setFixedHeight(21);
        label->setBuddy(edit);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(8, 0, 8, 0);
        column->setSpacing(0);
        column->addWidget(label);
        column->addWidget(edit);
        return panel;
    };
    offsetPanel =
        inputPanel("offsetPanel", QRect(2, 0, 128, 40), QStringLiteral("Offset(hex):"),
                   "offsetLabel", QStringLiteral("0"), "offsetEdit", offsetLabel, offsetEdit);
    dataPanel = inputPanel("dataPanel", QRect(128, 0, 128, 40), QStringLiteral("Data(hex):"),
                           "dataLabel", QStringLiteral("00"), "dataEdit", dataLabel, dataEdit);

    memoryGroup = new QGroupBox(QStringLiteral("Memory"), this);
    memoryGroup->setObjectName(QStringLiteral("memoryGroup"));
    memoryGroup->setAccessibleName(memoryGroup->title());
    memoryGroup->setGeometry(2, 46, 268, 88);
    struct ButtonPlace {
        QPushButton*& button;
        const char* name;
        const char* caption;
        brenlow::AccessDirection direction;
        int width;
        int left;
        int top;
    };
    const ButtonPlace buttons[] = {
        {write8Button, "write8Button", "8-Bit Write", brenlow::AccessDirection::Write, 8, 8, 16},
        {write16Button, "write16Button", "16-Bit Write", brenlow::AccessDirection::Write, 16, 94,
         16},
        {write32Button, "write32Button", "32-Bit Write", brenlow::AccessDirection::Write, 32, 180,
         16},
        {read8Button, "read8Button", "8-Bit Read", brenlow::AccessDirection::Read, 8, 8, 48},
        {read16Button, "read16Button", "16-Bit Read", brenlow::AccessDirection::Read, 16, 94, 48},
        {read32Button, "read32Button", "32-Bit Read", brenlow::AccessDirection::Read, 32, 180, 48},
    };
    for (const ButtonPlace& place : buttons) {
        place.button = new QPushButton(QLatin1String(place.caption), memoryGroup);
        place.button->setObjectName(QLatin1String(place.name));
        place.button->setGeometry(place.left, place.top, 80, 32);
        const int width = place.width;
        if (place.direction == brenlow::AccessDirection::Write) {
            connect(place.button, &QPushButton::clicked, this,
                    brenlow::guarded(window, [this, width] { writeMemory(width); }));
        } else {
            connect(place.button, &QPushButton::clicked, this,
                    brenlow::guarded(window, [this, width] { readMemory(width); }));
        }
    }

    accessLog = new QPlainTextEdit(this);
    accessLog->setObjectName(QStringLiteral("accessLog"));
    accessLog->setAccessibleName(QStringLiteral("Access log"));
    accessLog->setGeometry(276, 46, 217, 115);
    accessLog->setReadOnly(true);
    accessLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    accessLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    accessLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    accessLog->setTabChangesFocus(true);
    accessLog->horizontalScrollBar()->setAccessibleName(accessLog->accessibleName());
    accessLog->verticalScrollBar()->setAccessibleName(accessLog->accessibleName());
    // Monospaced, so that the log's columns line up; the size is the window's.
    accessLog->setFont(monospaceFont(accessLog->font()));

    setVisible(false);
}

std::array<QWidget*, 9> RegisterConsole::tabChain() const {
    return {offsetEdit,  dataEdit,     write8Button, write16Button, write32Button,
            read8Button, read16Button, read32Button, accessLog};
}

void RegisterConsole::placeInputPanels(int windowWidth) {
    const int half = windowWidth / 2;
    offsetPanel->setGeometry(0, offsetPanel->y(), half, offsetPanel->height());
    dataPanel->setGeometry(half, dataPanel->y(), half, dataPanel->height());
}

void RegisterConsole::writeMemory(int width) {
    const int32_t card = measurement.chosenCard();
    // The memory space is reached with 16-bit offsets.
    const auto offset = static_cast<uint16_t>(hexEditValue(offsetEdit));
    const auto value = static_cast<uint32_t>(hexEditValue(dataEdit));
    const uint16_t status =
        brenlow::writeRegister(card, brenlow::kMemorySpace, offset, value, width);
    logAccess(brenlow::AccessDirection::Write, width, offset, value, status);
}

void RegisterConsole::readMemory(int width) {
    const int32_t card = measurement.chosenCard();
    const auto offset = static_cast<uint16_t>(hexEditValue(offsetEdit));
    const brenlow::RegisterRead read =
        brenlow::readRegister(card, brenlow::kMemorySpace, offset, width);
    logAccess(brenlow::AccessDirection::Read, width, offset, read.value, read.status);
    dataEdit->setText(QString::fromStdString(brenlow::hexText(read.value, width / 4)));
}

void RegisterConsole::logAccess(brenlow::AccessDirection direction, int width, uint16_t offset,
                                uint32_t value, uint16_t status) {
    accessLog->appendPlainText(QString::fromStdString(
        brenlow::logAccessText(brenlow::kMemorySpace, direction, width, offset, value, status)));
}

} // namespace vantrel
