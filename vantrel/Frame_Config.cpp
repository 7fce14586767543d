#include "Frame_Config.h"

#include "LabeledEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

QFont LucidaConsole() {
    QFont font(QStringLiteral("Lucida Console"));
    // Not on Linux: the hint lets the font system fall back to a monospace
    // face, which keeps the figures of the panels aligned.
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    return font;
}

QFont TahomaBold() {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

TLabeledEdit* MakeReadingEdit(const char* name, const QString& caption, const QRect& place,
                              QWidget* parent) {
    auto* edit = new TLabeledEdit(caption, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFont(LucidaConsole());
    edit->SetBounds(place);
    return edit;
}

QGroupBox* MakeRadioGroup(const char* name, const QString& caption,
                          std::initializer_list<const char*> items, const QRect& place,
                          QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setAccessibleName(caption);
    group->setGeometry(place);
    auto* layout = new QVBoxLayout(group);
    bool first = true;
    for (const char* item : items) {
        auto* button = new QRadioButton(QLatin1String(item), group);
        button->setAccessibleName(button->text());
        button->setChecked(first);
        first = false;
        layout->addWidget(button);
    }
    return group;
}

} // namespace

TBitFrame::TBitFrame(QWidget* parent)
    : BevelFrame(parent)
    , Panel1(new BevelFrame(this))
    , BitNameLabel(new QLabel(QStringLiteral("Bit 0  (Port A0 Pin 37)"), Panel1))
    , LoPulseEdit(MakeReadingEdit("LoPulseEdit", QStringLiteral("Lo Pulse Duration"),
                                  QRect(111, 35, 46, 19), Panel1))
    , HiPulseEdit(MakeReadingEdit("HiPulseEdit", QStringLiteral("Hi Pulse Duration"),
                                  QRect(111, 55, 46, 19), Panel1))
    , DutyCycleEdit(MakeReadingEdit("DutyCycleEdit", QStringLiteral("Duty Cycle"),
                                    QRect(80, 75, 77, 19), Panel1))
    , FrequencyEdit(MakeReadingEdit("FrequencyEdit", QStringLiteral("Frequency"),
                                    QRect(80, 95, 77, 19), Panel1))
    , IODirectionGroup(MakeRadioGroup("IODirectionGroup",
                                      QStringLiteral("I/O Group Direction Select"),
                                      {"Input", "Output"}, QRect(9, 120, 148, 57), Panel1))
    , EventDetection(
          MakeRadioGroup("EventDetection", QStringLiteral("Event to Count"),
                         {"None", "Falling Edges", "Rising Edges", "Low Pulses", "High Pulses"},
                         QRect(9, 179, 148, 105), Panel1))
    , EventCounterEdit(MakeReadingEdit("EventCounterEdit", QStringLiteral("Event Counter"),
                                       QRect(111, 290, 46, 19), Panel1)) {
    setFixedSize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(0, 0, DesignWidth, DesignHeight);

    BitNameLabel->setObjectName(QStringLiteral("BitNameLabel"));
    BitNameLabel->setGeometry(16, 16, 134, 13);
    BitNameLabel->setFont(TahomaBold());
    BitNameLabel->setTextFormat(Qt::PlainText);
    BitNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BitNameLabel->setAutoFillBackground(true);
    BitNameLabel->setBackgroundRole(QPalette::Light);

    // Below the panel's visible area and never shown.
    IODirectionGroup->setVisible(false);
    EventDetection->setVisible(false);
    EventCounterEdit->setVisible(false);

    setAccessibleName(BitNameLabel->text());
    Panel1->setAccessibleName(BitNameLabel->text());
}

void TBitFrame::SetIOGroup(uint8_t value) {
    fIOGroup = value;
    UpdateBitName();
}

void TBitFrame::SetBitIndex(uint8_t value) {
    fBitIndex = value;
    fIOGroup = static_cast<uint8_t>(value >> 3);
    UpdateBitName();
}

void TBitFrame::SetRegOffset(uint16_t value) {
    fRegisterBank = value;
    UpdateBitName();
}

QColor TBitFrame::Color() const {
    return palette().color(backgroundRole());
}

void TBitFrame::SetColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(backgroundRole(), color);
    setPalette(colours);
}

void TBitFrame::UpdateReadings(int32_t cardNum, std::string_view decimalSep) {
    const unsigned changed = fMonitor.Update(cardNum, fBitIndex, decimalSep);
    if (changed == 0) {
        return;
    }
    const auto show = [this, changed](LineText which, TLabeledEdit* edit) {
        if ((changed & LineMonitor::Bit(which)) != 0) {
            const std::string& text = fMonitor.Text(which);
            edit->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    };
    show(LineText::DutyCycle, DutyCycleEdit);
    show(LineText::Frequency, FrequencyEdit);
    show(LineText::LoPulse, LoPulseEdit);
    show(LineText::HiPulse, HiPulseEdit);
}

void TBitFrame::UpdateBitName() {
    const int n = fBitIndex;
    const QString caption =
        QStringLiteral("Bit %1 (Port %2%3)").arg(n).arg(QLatin1Char(PortLetter(n))).arg(n % 8);
    BitNameLabel->setText(caption);
    setAccessibleName(caption);
    Panel1->setAccessibleName(caption);
}
