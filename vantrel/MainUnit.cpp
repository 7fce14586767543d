/*
 * Builds the measurement window and serves its two activities: polling 24 line panels, and single
 * register accesses from the console. The constructor creates the widget tree and ends with
 * FormCreate for the fonts and card list, while the bit panels wait for the first Start. From then
 * on Timer1 drives Timer1Timer, which passes the selected card to each panel in layout order. The
 * console buttons share one handler for writes and one for reads; both parse the boxes, call the
 * register functions and log the outcome.
 */
#include "MainUnit.h"

#include "BevelFrame.h"
#include "CardCombo.h"
#include "ErrorBox.h"
#include "FlowLayout.h"
#include "Frame_Config.h"
#include "IntegerConversion.h"
#include "LocaleText.h"
#include "MessageFont.h"
#include "TextFormat.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int AlignMargin = 3;

// An offset or data text is hexadecimal; the "$" makes the integer
// conversion read it so, and its error names the text with the "$".
int32_t HexEditValue(const QLineEdit* edit) {
    return brenlow::parseInteger("$" + edit->text().toStdString());
}

// A sender without the property gives 0, which the register functions reject as a width.
int Tag(const QObject* sender) {
    return sender->property("Tag").toInt();
}

// Tells a missing child from one of the wrong class, so the message shows whether the layout is
// short or holds a foreign widget. An item without a widget, such as a spacer, counts as missing.
[[noreturn]] void ThrowNotABitFrame(int index, const QLayoutItem* item) {
    std::string what = "Invalid class typecast: child " + std::to_string(index) + " of FlowPanel1 ";
    if (item == nullptr || item->widget() == nullptr) {
        what += "does not exist";
    } else {
        what += "is a ";
        what += item->widget()->metaObject()->className();
        what += ", not a TBitFrame";
    }
    throw std::runtime_error(what);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here, so a
// parent such as Panel1 or MemGroup must stay declared before the widgets built inside it. The
// decimal separator is fetched once, so a later locale change does not reach the readings.
TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent)
    , CardCombo(new QComboBox(this))
    , Panel1(new QFrame(this))
    , OffPanel(new QFrame(Panel1))
    , Label1(new QLabel(QStringLiteral("Offset(hex):"), OffPanel))
    , OffEdit(new QLineEdit(QStringLiteral("0"), OffPanel))
    , DataPanel(new QFrame(Panel1))
    , Label2(new QLabel(QStringLiteral("Data(hex):"), DataPanel))
    , DataEdit(new QLineEdit(QStringLiteral("00"), DataPanel))
    , MemGroup(new QGroupBox(QStringLiteral("Memory"), Panel1))
    , MWrite8Button(new QPushButton(QStringLiteral("8-Bit Write"), MemGroup))
    , MWrite16Button(new QPushButton(QStringLiteral("16-Bit Write"), MemGroup))
    , MWrite32Button(new QPushButton(QStringLiteral("32-Bit Write"), MemGroup))
    , MRead8Button(new QPushButton(QStringLiteral("8-Bit Read"), MemGroup))
    , MRead16Button(new QPushButton(QStringLiteral("16-Bit Read"), MemGroup))
    , MRead32Button(new QPushButton(QStringLiteral("32-Bit Read"), MemGroup))
    , LogMemo(new QPlainTextEdit(Panel1))
    , ButtonShowPulseMeasurements(new QPushButton(QStringLiteral("Start Reading"), this))
    , FlowPanel1(new BevelFrame(this))
    , Timer1(new QTimer(this))
    , fDecimalSeparator(brenlow::localeDecimalSeparator()) {
    setWindowTitle(QStringLiteral("Brenlow Phase 2 Eng Test"));

    CardCombo->setObjectName(QStringLiteral("CardCombo"));
    CardCombo->setAccessibleName(QStringLiteral("Card"));

    ButtonShowPulseMeasurements->setObjectName(QStringLiteral("ButtonShowPulseMeasurements"));
    ButtonShowPulseMeasurements->setFixedHeight(25);
    connect(ButtonShowPulseMeasurements, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { ButtonShowPulseMeasurementsClick(); }));

    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    FlowPanel1->setAccessibleName(QStringLiteral("Bit panels"));
    FlowPanel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FlowPanel1->setLineWidth(1);
    // CreateBitFrames adds to this layout and Timer1Timer walks it by index, so nothing else may
    // be put before the bit panels.
    auto* flow = new FlowLayout(FlowPanel1);
    // The border inside the bevel.
    flow->setContentsMargins(1, 1, 1, 1);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set; the timer stays idle until Start is pressed.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, brenlow::guarded(this, [this] { Timer1Timer(); }));

    BuildRegisterConsole();

    // The controls aligned to the top keep a margin on every side, so two
    // neighbours are two margins apart; the hidden console takes no room.
    auto* top = new QVBoxLayout;
    top->setContentsMargins(AlignMargin, AlignMargin, AlignMargin, AlignMargin);
    top->setSpacing(2 * AlignMargin);
    top->addWidget(CardCombo);
    top->addWidget(Panel1);
    top->addWidget(ButtonShowPulseMeasurements);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    // The stretch factor gives the bit panels all the height left over by the controls above.
    layout->addWidget(FlowPanel1, 1);

    resize(DesignWidth, DesignHeight);
    // Without a primary screen the window keeps its default position. The new corner is the
    // screen's centre less half the window's size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    FormCreate();
}

// Places the console's controls at fixed positions inside Panel1, names them for lookup and
// accessibility, and wires the six buttons. The two input panels are placed only provisionally, as
// FormResize gives them new widths.
void TMainForm::BuildRegisterConsole() {
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAccessibleName(QStringLiteral("Register access"));
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    Panel1->setMinimumWidth(500);
    Panel1->setFixedHeight(171);
    // A layout gives no geometry to a hidden widget, so the size is set by hand.
    Panel1->resize(502, 171);

    const auto inputPanel = [](QFrame* panel, const char* name, const QRect& place, QLabel* label,
                               const char* labelName, QLineEdit* edit, const char* editName) {
        panel->setObjectName(QLatin1String(name));
        panel->setAccessibleName(label->text());
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setGeometry(place);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(edit);
        edit->setObjectName(QLatin1String(editName));
        edit->setAccessibleName(label->text());
        // Caption above its box, both as wide as the panel less its edges.
        label->setFixedHeight(16);
        edit->setFixedHeight(21);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(8, 0, 8, 0);
        column->setSpacing(0);
        column->addWidget(label);
        column->addWidget(edit);
    };
    inputPanel(OffPanel, "OffPanel", QRect(2, 0, 128, 40), Label1, "Label1", OffEdit, "OffEdit");
    inputPanel(DataPanel, "DataPanel", QRect(128, 0, 128, 40), Label2, "Label2", DataEdit,
               "DataEdit");

    MemGroup->setObjectName(QStringLiteral("MemGroup"));
    MemGroup->setAccessibleName(MemGroup->title());
    MemGroup->setGeometry(2, 46, 268, 88);
    // One row per button. The tag is the access width in bits, and the handler decides between
    // read and write, so each width appears once in either row of buttons.
    struct ButtonPlace {
        QPushButton* button;
        const char* name;
        int tag;
        int left;
        int top;
        void (TMainForm::*handler)(QObject*);
    };
    const ButtonPlace buttons[] = {
        {MWrite8Button, "MWrite8Button", 8, 8, 16, &TMainForm::WriteButtonClick},
        {MWrite16Button, "MWrite16Button", 16, 94, 16, &TMainForm::WriteButtonClick},
        {MWrite32Button, "MWrite32Button", 32, 180, 16, &TMainForm::WriteButtonClick},
        {MRead8Button, "MRead8Button", 8, 8, 48, &TMainForm::ReadButtonClick},
        {MRead16Button, "MRead16Button", 16, 94, 48, &TMainForm::ReadButtonClick},
        {MRead32Button, "MRead32Button", 32, 180, 48, &TMainForm::ReadButtonClick},
    };
    for (const ButtonPlace& place : buttons) {
        QPushButton* button = place.button;
        button->setObjectName(QLatin1String(place.name));
        button->setProperty("Tag", place.tag);
        button->setGeometry(place.left, place.top, 80, 32);
        // Copied out of the table because the connected lambda outlives both the loop and the
        // array; capturing the reference instead would leave it dangling.
        const auto handler = place.handler;
        connect(button, &QPushButton::clicked, this,
                brenlow::guarded(this, [this, button, handler] { (this->*handler)(button); }));
    }

    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setAccessibleName(QStringLiteral("Access log"));
    LogMemo->setGeometry(276, 46, 217, 115);
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setTabChangesFocus(true);

    // An explicitly hidden child stays hidden when its window is shown.
    Panel1->setVisible(false);
}

void TMainForm::FormCreate() {
    QFont designed(QStringLiteral("MS Sans Serif"));
    designed.setPixelSize(11);
    brenlow::applyMessageFont(designed);
    setFont(designed);

    // Read after setFont on the window, so the log starts from the window's font and changes only
    // the face, keeping the size.
    QFont logFont = LogMemo->font();
    logFont.setFamily(QStringLiteral("Lucida Console"));
    // Not on Linux: the hint lets the font system fall back to a monospace
    // face, which keeps the log's columns aligned.
    logFont.setStyleHint(QFont::TypeWriter);
    LogMemo->setFont(logFont);

    brenlow::fillCardCombo(CardCombo, brenlow::CardQueryFailure::ErrorCode);
}

// The timer's running state is the only record of whether readings are on, and the caption follows
// it. Starting does not poll at once: the first readings come one interval, 1000 ms, later.
void TMainForm::ButtonShowPulseMeasurementsClick() {
    if (Timer1->isActive()) {
        Timer1->stop();
        ButtonShowPulseMeasurements->setText(QStringLiteral("&Start Reading"));
        return;
    }
    // The panels of a Start after a Stop are still there: polling expects
    // exactly lines 0-23 as the first 24 children, so they are reused.
    if (!fBitFramesCreated) {
        CreateBitFrames();
    }
    Timer1->start();
    ButtonShowPulseMeasurements->setText(QStringLiteral("&Stop Reading"));
}

// Adds the panels in line order, which makes the layout index equal to the line number that
// Timer1Timer relies on.
void TMainForm::CreateBitFrames() {
    // Linux has no desktop-background system colour: Mid sets port B apart
    // from the button face while dark text on it stays readable.
    const QColor portB = palette().color(QPalette::Mid);
    QLayout* flow = FlowPanel1->layout();
    for (int i = 0; i < LineCount; ++i) {
        auto* frame = new TBitFrame(FlowPanel1);
        flow->addWidget(frame);
        // The window is already on screen by the time Start is pressed, and Qt expects children
        // added to a visible widget to be shown explicitly.
        frame->setVisible(true);
        frame->setObjectName(QStringLiteral("BitFrame%1").arg(i));
        frame->SetBitIndex(static_cast<uint8_t>(i));
        if (i / 8 == 1) {
            frame->SetColor(portB);
        }
    }
    fBitFramesCreated = true;
}

// The card is taken afresh on every tick, so a new selection applies to the next poll without a
// restart, and all 24 panels of one tick use the same card.
void TMainForm::Timer1Timer() {
    CardNum = CardCombo->currentIndex();
    const QLayout* flow = FlowPanel1->layout();
    for (int i = 0; i < LineCount; ++i) {
        const QLayoutItem* item = flow->itemAt(i);
        // itemAt returns null past the last item, and qobject_cast returns null for a null or
        // foreign widget, so one test below covers every case. Panels before the failing index
        // have already been updated.
        auto* frame = item != nullptr ? qobject_cast<TBitFrame*>(item->widget()) : nullptr;
        if (frame == nullptr) {
            ThrowNotABitFrame(i, item);
        }
        frame->UpdateReadings(CardNum, fDecimalSeparator);
    }
}

// Both texts are converted before the card is touched, so a text that fails to parse throws
// without any access or log entry.
void TMainForm::WriteButtonClick(QObject* Sender) {
    const int32_t card = CardCombo->currentIndex();
    // The memory space is reached with 16-bit offsets.
    const auto offset = static_cast<uint16_t>(HexEditValue(OffEdit));
    // The cast keeps the bit pattern, so a parsed -1 is written as FFFFFFFF. Narrowing to the
    // access width is left to WriteRegister.
    const auto value = static_cast<uint32_t>(HexEditValue(DataEdit));
    const int width = Tag(Sender);
    const uint16_t status = WriteRegister(card, offset, value, width);
    LogAccess(AccessDirection::Write, width, offset, value, status);
}

// The width also sets how many digits go back into the data box: 8 bits give 2, 16 give 4 and 32
// give 8. The next write therefore starts from the value just read.
void TMainForm::ReadButtonClick(QObject* Sender) {
    const int32_t card = CardCombo->currentIndex();
    const auto offset = static_cast<uint16_t>(HexEditValue(OffEdit));
    const int width = Tag(Sender);
    const RegisterRead read = ReadRegister(card, offset, width);
    LogAccess(AccessDirection::Read, width, offset, read.value, read.status);
    DataEdit->setText(QString::fromStdString(brenlow::hexText(read.value, width / 4)));
}

void TMainForm::LogAccess(AccessDirection direction, int width, uint16_t offset, uint32_t value,
                          uint16_t status) {
    LogMemo->appendPlainText(
        QString::fromStdString(LogAccessText(direction, width, offset, value, status)));
}

void TMainForm::FormResize() {
    // Integer division: at the design width of 508 each panel gets 254, and an odd width leaves
    // one pixel unused on the right. Vertical position and height are kept.
    const int half = width() / 2;
    OffPanel->setGeometry(0, OffPanel->y(), half, OffPanel->height());
    DataPanel->setGeometry(half, DataPanel->y(), half, DataPanel->height());
}

// Qt holds back the resize event of a hidden window until it is shown, so the panels get their
// halves even if the user never resizes.
void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}
