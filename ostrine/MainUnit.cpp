#include "MainUnit.h"

#include "CardCombo.h"
#include "ErrorBox.h"
#include "LocaleText.h"
#include "LogUnit.h"
#include "MessageFont.h"
#include "MotorControl.h"
#include "TextFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTickStep = 1250;
constexpr int kFlashIntervalMs = 15;

// Panel1 as designed: 400 wide, the Update button centred 24 px right of the
// middle, the log button in the bottom right corner.
constexpr QSize kPanel1Design{400, 53};
constexpr QRect kGenerateDesign{160, 15, 128, 24};
constexpr QSize kLogButtonSize{96, 24};

QGroupBox* NewGroup(const char* name, const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    return box;
}

// The group box is the control's label: one control filling it.
void FillGroup(QGroupBox* box, QWidget* control) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 2);
    layout->addWidget(control);
}

QSlider* NewTrack(const char* name, int minimum, int maximum, int position, QWidget* parent) {
    auto* track = new QSlider(Qt::Horizontal, parent);
    track->setObjectName(name);
    track->setRange(minimum, maximum);
    track->setValue(position);
    track->setPageStep(kTickStep);
    track->setTickInterval(kTickStep);
    track->setTickPosition(QSlider::TicksBelow);
    return track;
}

QCheckBox* NewCheck(const char* name, const QString& caption, int top, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setGeometry(56, top, 97, 17);
    return box;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    return button;
}

Rgb ToRgb(const QColor& color) {
    return Rgb{static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
               static_cast<uint8_t>(color.blue())};
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent)
    , Panel2(new QWidget(this))
    , GroupBox2(NewGroup("GroupBox2", "Card", Panel2))
    , CardCombo(new QComboBox(GroupBox2))
    , GroupBox1(NewGroup("GroupBox1", "Pin", Panel2))
    , PinCombo(new QComboBox(GroupBox1))
    , GroupBox3(NewGroup("GroupBox3", "Pulse Count", Panel2))
    , PulseCountEdit(new QLineEdit("3", GroupBox3))
    , MotorControlFrequencyGroup(NewGroup("MotorControlFrequencyGroup", "Pulse Duration Low", this))
    , MotorControlFrequencyTrack(
          NewTrack("MotorControlFrequencyTrack", 1, 65535, 1250, MotorControlFrequencyGroup))
    , MotorControlCountGroup(
          NewGroup("MotorControlCountGroup", "Motor Control Count (signed)", this))
    , MotorControlCountTrack(
          NewTrack("MotorControlCountTrack", -32767, 32767, 0, MotorControlCountGroup))
    , Panel1(new QWidget(this))
    , cbMCS1_DIR(NewCheck("cbMCS1_DIR", "Direction", 0, Panel1))
    , cbMCS1_CTRL(NewCheck("cbMCS1_CTRL", "CTRL", 16, Panel1))
    , cbMCS1_SEL(NewCheck("cbMCS1_SEL", "Select", 32, Panel1))
    , GenerateButton(NewButton("GenerateButton", "Update Motor Control", Panel1))
    , LogButton(NewButton("LogButton", "Debug Log", Panel1))
    , MainStatus(new QStatusBar(this))
    , MainStatusPanel(new QLabel(MainStatus))
    , FlashTime(new QTimer(this))
    , fWrites([this](const std::string& line) { LogLine(line); }) {
    setObjectName("MainForm");
    setWindowTitle("Pulse Train Test");
    resize(400, 225);

    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(44);
    auto* panel2Layout = new QHBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(GroupBox2, 1);
    panel2Layout->addWidget(GroupBox1);
    panel2Layout->addWidget(GroupBox3);
    GroupBox1->setFixedWidth(96);
    GroupBox3->setFixedWidth(96);

    CardCombo->setObjectName("CardCombo");
    CardCombo->setAccessibleName("Card");
    FillGroup(GroupBox2, CardCombo);
    PinCombo->setObjectName("PinCombo");
    PinCombo->setAccessibleName("Pin");
    PinCombo->addItems({"C4 & C5", "C6 & C7"});
    PinCombo->setMaxVisibleItems(16);
    FillGroup(GroupBox1, PinCombo);
    PulseCountEdit->setObjectName("PulseCountEdit");
    PulseCountEdit->setAccessibleName("Pulse Count");
    FillGroup(GroupBox3, PulseCountEdit);

    MotorControlFrequencyGroup->setFixedHeight(48);
    FillGroup(MotorControlFrequencyGroup, MotorControlFrequencyTrack);
    MotorControlCountGroup->setFixedHeight(48);
    FillGroup(MotorControlCountGroup, MotorControlCountTrack);

    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(kPanel1Design.height());
    Panel1->installEventFilter(this);
    GenerateButton->setDefault(true);
    // A focused button takes Enter for itself, as the desktop does for the
    // button that has the focus.
    LogButton->setAutoDefault(true);
    PlacePanel1Buttons();

    MainStatus->setObjectName("MainStatus");
    MainStatus->setAccessibleName("Status");
    MainStatus->setFixedHeight(20);
    MainStatusPanel->setObjectName("MainStatusPanel");
    MainStatusPanel->setAlignment(Qt::AlignCenter);
    MainStatus->addWidget(MainStatusPanel, 1);

    FlashTime->setObjectName("FlashTime");
    FlashTime->setInterval(kFlashIntervalMs);
    FlashTime->setProperty("tag", 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(MotorControlFrequencyGroup);
    layout->addWidget(MotorControlCountGroup);
    layout->addWidget(Panel1);
    layout->addStretch(1);
    layout->addWidget(MainStatus);

    setTabOrder(CardCombo, PinCombo);
    setTabOrder(PinCombo, PulseCountEdit);
    setTabOrder(PulseCountEdit, MotorControlFrequencyTrack);
    setTabOrder(MotorControlFrequencyTrack, MotorControlCountTrack);
    setTabOrder(MotorControlCountTrack, GenerateButton);
    setTabOrder(GenerateButton, LogButton);
    setTabOrder(LogButton, cbMCS1_DIR);
    setTabOrder(cbMCS1_DIR, cbMCS1_CTRL);
    setTabOrder(cbMCS1_CTRL, cbMCS1_SEL);

    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    connect(MotorControlFrequencyTrack, &QSlider::valueChanged, this,
            &TMainForm::MotorControlFrequencyTrackChange);
    connect(MotorControlCountTrack, &QSlider::valueChanged, this,
            &TMainForm::MotorControlCountTrackChange);
    connect(GenerateButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { GenerateButtonClick(); }));
    connect(LogButton, &QPushButton::clicked, this, &TMainForm::LogButtonClick);
    connect(FlashTime, &QTimer::timeout, this, &TMainForm::FlashTimeTimer);

    FormCreate();
}

void TMainForm::SetLogForm(TLogForm* logForm) {
    fLogForm = logForm;
}

void TMainForm::LogLine(const std::string& text) {
    if (fLogForm) {
        fLogForm->LogMemo->appendPlainText(QString::fromStdString(text));
    }
}

void TMainForm::FormCreate() {
    QFont windowFont = font();
    brenlow::applyMessageFont(windowFont);
    setFont(windowFont);
    brenlow::fillCardCombo(CardCombo, brenlow::CardQueryFailure::Unknown);
    PinCombo->setCurrentIndex(0);
    MotorControlFrequencyTrackChange();
    MotorControlCountTrackChange();
}

// The group box is the slider's label, so the slider's accessible name
// follows the caption.
void TMainForm::MotorControlFrequencyTrackChange() {
    const QString caption =
        "Freq: " + QString::fromStdString(DurationText(MotorControlFrequencyTrack->value(),
                                                       brenlow::localeDecimalSeparator()));
    MotorControlFrequencyGroup->setTitle(caption);
    MotorControlFrequencyGroup->setAccessibleName(caption);
    MotorControlFrequencyTrack->setAccessibleName(caption);
}

void TMainForm::MotorControlCountTrackChange() {
    const QString caption = "Count: " + QString::number(MotorControlCountTrack->value());
    MotorControlCountGroup->setTitle(caption);
    MotorControlCountGroup->setAccessibleName(caption);
    MotorControlCountTrack->setAccessibleName(caption);
}

void TMainForm::GenerateButtonClick() {
    MainStatusPanel->clear();
    MotorControlInputs inputs;
    inputs.card = CardCombo->currentIndex();
    inputs.pulseText = PulseCountEdit->text().toStdString();
    inputs.pin = PinCombo->currentIndex();
    inputs.pinText = PinCombo->currentText().toStdString();
    inputs.select = cbMCS1_SEL->isChecked();
    inputs.ctrl = cbMCS1_CTRL->isChecked();
    inputs.direction = cbMCS1_DIR->isChecked();
    inputs.period = MotorControlFrequencyTrack->value();
    inputs.count = MotorControlCountTrack->value();
    inputs.decimalSep = brenlow::localeDecimalSeparator();

    const auto outcome = MotorControlUpdate(inputs, fWrites);
    if (!outcome) {
        return;
    }
    MainStatusPanel->setText(QString::fromStdString(outcome->summary));
    fFlashColor = outcome->flashColor;
    SetStatusColor(fFlashColor);
    FlashTime->setProperty("tag", kFlashStart);
    FlashTime->start();
}

void TMainForm::LogButtonClick() {
    if (fLogForm) {
        fLogForm->show();
    }
}

void TMainForm::FlashTimeTimer() {
    const auto step = NextFlashStep(FlashTime->property("tag").toInt());
    if (!step) {
        FlashTime->stop();
        MainStatus->setAutoFillBackground(false);
        MainStatus->setPalette(QPalette());
        MainStatus->setFont(QFont());
        return;
    }
    FlashTime->setProperty("tag", step->t);
    // Resolved now, so a colour scheme changed during the flash is where the
    // fade ends.
    const Rgb windowColor = ToRgb(palette().color(QPalette::Window));
    SetStatusColor(BlendColors(windowColor, fFlashColor, step->w));
}

void TMainForm::SetStatusColor(Rgb color) {
    QPalette statusPalette = MainStatus->palette();
    statusPalette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
    MainStatus->setPalette(statusPalette);
    MainStatus->setAutoFillBackground(true);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        GenerateButton->isEnabled()) {
        GenerateButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        PlacePanel1Buttons();
    }
    return QWidget::eventFilter(watched, event);
}

// The Update button keeps its offset from the panel's centre, the log button
// its corner, as the window is resized.
void TMainForm::PlacePanel1Buttons() {
    const QSize grown = Panel1->size() - kPanel1Design;
    GenerateButton->setGeometry(kGenerateDesign.translated(grown.width() / 2, grown.height() / 2));
    LogButton->setGeometry(QRect(QPoint(Panel1->width() - kLogButtonSize.width(),
                                        Panel1->height() - kLogButtonSize.height()),
                                 kLogButtonSize));
}
