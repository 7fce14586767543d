#include "vantrel/ui/LinePanel.h"

#include "card/LinePins.h"
#include "vantrel/ui/LabeledEdit.h"
#include "vantrel/ui/MonospaceFont.h"
#include "vantrel/ui/PortColour.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vantrel {

namespace {

constexpr int kFontPixels = 11;
// The focus frame lies inside the bevel and outside every control.
constexpr int kFocusInset = 4;

// The designed places of the four readings' boxes, top to bottom, and of the
// caption.
constexpr std::array<QRect, 4> kReadingPlaces{QRect(111, 35, 46, 19), QRect(111, 55, 46, 19),
                                              QRect(80, 75, 77, 19), QRect(80, 95, 77, 19)};
constexpr QRect kCaptionPlace(16, 16, 134, 13);

// The caption's face is the desktop's sans-serif face, asked for by the name
// fontconfig gives it.
QFont captionFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixels);
    font.setBold(true);
    return font;
}

LabeledEdit* makeReadingEdit(const char* name, const QString& caption, const QRect& place,
                             QWidget* parent) {
    auto* edit = new LabeledEdit(caption, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // Monospaced, so that the figures of the panels line up.
    QFont font = monospaceFont(QFont());
    font.setPixelSize(kFontPixels);
    edit->setFont(font);
    edit->setBounds(place);
    return edit;
}

QGroupBox* makeRadioGroup(const char* name, const QString& caption,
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

LinePanel::LinePanel(QWidget* parent)
    : BevelFrame(parent)
    , bevelPanel(new BevelFrame(this))
    , captionLabel(new QLabel(QStringLiteral("Bit 0  (Port A0 Pin 37)"), bevelPanel))
    , lowPulseEdit(makeReadingEdit("lowPulseEdit", QStringLiteral("Lo Pulse Duration"),
                                   kReadingPlaces[0], bevelPanel))
    , highPulseEdit(makeReadingEdit("highPulseEdit", QStringLiteral("Hi Pulse Duration"),
                                    kReadingPlaces[1], bevelPanel))
    , dutyCycleEdit(makeReadingEdit("dutyCycleEdit", QStringLiteral("Duty Cycle"),
                                    kReadingPlaces[2], bevelPanel))
    , frequencyEdit(makeReadingEdit("frequencyEdit", QStringLiteral("Frequency"), kReadingPlaces[3],
                                    bevelPanel))
    , portDirectionGroup(makeRadioGroup("portDirectionGroup",
                                        QStringLiteral("I/O Group Direction Select"),
                                        {"Input", "Output"}, QRect(9, 120, 148, 57), bevelPanel))
    , countedEventGroup(
          makeRadioGroup("countedEventGroup", QStringLiteral("Event to Count"),
                         {"None", "Falling Edges", "Rising Edges", "Low Pulses", "High Pulses"},
                         QRect(9, 179, 148, 105), bevelPanel))
    , eventCountEdit(makeReadingEdit("eventCountEdit", QStringLiteral("Event Counter"),
                                     QRect(111, 290, 46, 19), bevelPanel)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    bevelPanel->setObjectName(QStringLiteral("bevelPanel"));
    bevelPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevelPanel->setLineWidth(2);

    captionLabel->setObjectName(QStringLiteral("captionLabel"));
    captionLabel->setFont(captionFont());
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    captionLabel->setAutoFillBackground(true);
    captionLabel->setBackgroundRole(QPalette::Light);
    colourCaption();

    // The panel's menu (see customContextMenuRequested) is offered on its
    // readings too, from the mouse or, with the panel or a reading focused,
    // the menu key; a double click on a reading asks for the trend as a
    // double click on the panel does. Tab passes the readings by: the panel
    // is the one stop.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    for (LabeledEdit* edit : {lowPulseEdit, highPulseEdit, dutyCycleEdit, frequencyEdit}) {
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->installEventFilter(this);
    }

    portDirectionGroup->setVisible(false);
    countedEventGroup->setVisible(false);
    eventCountEdit->setVisible(false);
    placeReadings();

    setAccessibleName(captionLabel->text());
    bevelPanel->setAccessibleName(captionLabel->text());
}

void LinePanel::setLineNumber(int newLine) {
    line = newLine;
    updateCaption();
}

QColor LinePanel::color() const {
    return palette().color(backgroundRole());
}

void LinePanel::setColor(const QColor& newColor) {
    QPalette colours = palette();
    colours.setColor(backgroundRole(), newColor);
    setPalette(colours);
}

void LinePanel::showTexts(const LineTexts& texts, unsigned changed) {
    const auto show = [&texts, changed](LineText which, LabeledEdit* edit) {
        if ((changed & LineMonitor::bit(which)) != 0) {
            const std::string& text = texts[static_cast<std::size_t>(which)];
            edit->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    };
    show(LineText::DutyCycle, dutyCycleEdit);
    show(LineText::Frequency, frequencyEdit);
    show(LineText::LowPulse, lowPulseEdit);
    show(LineText::HighPulse, highPulseEdit);
}

void LinePanel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit trendRequested();
}

void LinePanel::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit trendRequested();
        return;
    }
    BevelFrame::keyPressEvent(event);
}

bool LinePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit trendRequested();
        return true;
    }
    return BevelFrame::eventFilter(watched, event);
}

void LinePanel::paintEvent(QPaintEvent* event) {
    BevelFrame::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFocusRect focusFrame;
    focusFrame.initFrom(this);
    focusFrame.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
    focusFrame.backgroundColor = color();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focusFrame);
}

void LinePanel::changeEvent(QEvent* event) {
    BevelFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        colourCaption();
    } else if (event->type() == QEvent::FontChange) {
        placeReadings();
    }
}

void LinePanel::colourCaption() {
    const QColor bar = captionColour(palette());
    if (captionLabel->palette().color(QPalette::Light) != bar) {
        QPalette colours = captionLabel->palette();
        colours.setColor(QPalette::Light, bar);
        captionLabel->setPalette(colours);
    }
}

void LinePanel::placeReadings() {
    const std::array<LabeledEdit*, 4> edits{lowPulseEdit, highPulseEdit, dutyCycleEdit,
                                            frequencyEdit};
    // The labels follow the panel's font; the boxes and the caption keep
    // their own.
    // How far the boxes must move right for every label to keep `margin`.
    const auto shiftFor = [&edits](int margin) {
        int shift = 0;
        for (std::size_t k = 0; k < edits.size(); ++k) {
            shift = std::max(shift, margin + edits[k]->label()->sizeHint().width() +
                                        LabeledEdit::kLabelSpacing - kReadingPlaces[k].left());
        }
        return shift;
    };
    int labelHeight = LabeledEdit::kLabelHeight;
    for (const LabeledEdit* edit : edits) {
        labelHeight = std::max(labelHeight, edit->label()->sizeHint().height());
    }
    const int wider = shiftFor(kLabelMargin) > 0 ? shiftFor(kGrownLabelMargin) : 0;
    const int taller = std::max(labelHeight - kReadingPlaces[0].height(), 0);
    for (std::size_t k = 0; k < edits.size(); ++k) {
        edits[k]->setBounds(kReadingPlaces[k].translated(wider, static_cast<int>(k) * taller));
    }
    const QSize size(kWidth + wider, kHeight + 3 * taller);
    setFixedSize(size);
    bevelPanel->setGeometry(QRect(QPoint(0, 0), size));
    captionLabel->setGeometry(kCaptionPlace.adjusted(0, 0, wider, 0));
}

void LinePanel::updateCaption() {
    const QString caption = QStringLiteral("Bit %1 (Port %2)")
                                .arg(line)
                                .arg(QString::fromStdString(brenlow::pinName(line)));
    captionLabel->setText(caption);
    setAccessibleName(caption);
    bevelPanel->setAccessibleName(caption);
}

} // namespace vantrel
