/*
 * Lets the user choose a card, pin pair, pulse count, period and count, and programs the card's
 * motor-control output with them. The constructor builds and sizes the controls before it connects
 * their signals, so it sets the slider captions itself. A press on the update button gathers the
 * settings into plain values, runs the update through the writer, whose log lines go to the debug
 * log window, and shows the outcome as text and as a flash that a timer fades out. The buttons
 * have no layout: fitToFont works out their sizes and placeButtons positions them when their row
 * is resized.
 */
#include "ostrine/ui/OutputWindow.h"

#include "card/LinePins.h"
#include "card/MotorControl.h"
#include "card/StartingSettings.h"
#include "ostrine/logic/SliderCaptions.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/CardCombo.h"
#include "widgets/ErrorBox.h"
#include "widgets/GroupBoxFrames.h"
#include "widgets/KeyboardMenus.h"
#include "widgets/LiveStatus.h"
#include "widgets/LocaleText.h"
#include "widgets/MessageFont.h"
#include "widgets/WindowAccessible.h"
#include "widgets/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrine {

namespace {

// Page step and tick distance of both sliders; on the period slider 1250 steps of 8 ns are 10 µs.
constexpr int kTickStep = 1250;
// From a counter of 256 that drops by 7 a tick, a flash takes 37 blended ticks and one to end it:
// 38 * 15 ms = 570 ms.
constexpr int kFlashIntervalMs = 15;

// The button row at the window's starting width: the update button sits
// 24 px right of the middle, the debug log button in the bottom right corner.
constexpr QSize kButtonRowSize{400, 53};
constexpr QRect kUpdateButtonPlace{160, 15, 128, 24};
constexpr QSize kDebugLogButtonSize{96, 24};
// The designed heights of the rows above the buttons, the check boxes'
// size and the distance between their tops, and the status bar's height.
constexpr int kSettingsRowHeight = 44;
constexpr int kSliderGroupHeight = 48;
constexpr int kCheckLeft = 56;
constexpr QSize kCheckSize{97, 17};
constexpr int kCheckPitch = 16;
constexpr int kStatusBarHeight = 20;
// Room kept between neighbouring controls of the button row as they grow.
constexpr int kButtonRowGap = 4;

QGroupBox* newGroup(const char* name, const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    return box;
}

// The group box is the control's label: one control filling it.
void fillGroup(QGroupBox* box, QWidget* control) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 2);
    layout->addWidget(control);
}

QComboBox* newCombo(const char* name, const QString& accessibleName, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(accessibleName);
    return combo;
}

// The range has to be set before the position: a new slider runs from 0 to 99 and would clamp a
// larger or negative start value.
QSlider* newSlider(const char* name, int minimum, int maximum, int position, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    slider->setPageStep(kTickStep);
    slider->setTickInterval(kTickStep);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QCheckBox* newCheck(const char* name, const QString& caption, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setChecked(checked);
    return box;
}

QPushButton* newButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    return button;
}

// Alt+`letter` focuses `control`, as a label's mnemonic focuses its buddy,
// without the underlined letter that an ampersand in the label would show.
void addMnemonic(QWidget* window, Qt::Key letter, QWidget* control) {
    // The window owns the shortcut, while the control is the connection's context, so the lambda
    // is not called once the control is gone.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | letter), window);
    QObject::connect(shortcut, &QShortcut::activated, control,
                     [control] { control->setFocus(Qt::ShortcutFocusReason); });
}

Rgb toRgb(const QColor& colour) {
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

// A string_view need not end in a null character, so its length is passed along.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Builds the window in dependent steps: font, controls, layout, tab order and shortcuts, then
// sizes, signals and starting selections. The writer's callback captures this window, and each
// line it is given goes to logLine.
OutputWindow::OutputWindow(QWidget* parent)
    : QWidget(parent)
    , writer([this](const std::string& line) { logLine(line); }) {
    brenlow::useAccessibleInterfaces();
    brenlow::useWindowAccessible<OutputWindow>();
    setObjectName("outputWindow");
    setWindowTitle("Pulse Train Test");
    // The font comes first: every control below is created in it and laid out
    // once.
    QFont windowFont = font();
    brenlow::applyMessageFont(windowFont);
    setFont(windowFont);
    resize(400, 225);

    const brenlow::StartingSettings& start = brenlow::kStartingSettings;

    settingsRow = new QWidget(this);
    settingsRow->setObjectName("settingsRow");
    cardGroup = newGroup("cardGroup", "Card", settingsRow);
    cardCombo = newCombo("cardCombo", "Card", cardGroup);
    fillGroup(cardGroup, cardCombo);
    // The box says "Pin"; what is chosen is a pair of pins.
    pinGroup = newGroup("pinGroup", "Pin", settingsRow);
    pinGroup->setAccessibleName("Pin Pair");
    pinGroup->setFixedWidth(96);
    pinCombo = newCombo("pinCombo", "Pin Pair", pinGroup);
    // Row n of the list is pinPairAt(n), which updateMotorControl relies on to turn the current
    // row back into a pair. The dereference needs every index below kPinPairCount to have one.
    for (int index = 0; index < brenlow::kPinPairCount; ++index) {
        pinCombo->addItem(QString::fromStdString(brenlow::pinPairName(*brenlow::pinPairAt(index))));
    }
    pinCombo->setMaxVisibleItems(16);
    fillGroup(pinGroup, pinCombo);
    pulseCountGroup = newGroup("pulseCountGroup", "Pulse Count", settingsRow);
    pulseCountGroup->setFixedWidth(96);
    pulseCountEdit = new QLineEdit(toQString(start.pulseCount), pulseCountGroup);
    pulseCountEdit->setObjectName("pulseCountEdit");
    pulseCountEdit->setAccessibleName("Pulse Count");
    fillGroup(pulseCountGroup, pulseCountEdit);
    auto* settingsLayout = new QHBoxLayout(settingsRow);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->setSpacing(0);
    // The card box alone stretches; the other two are fixed at 96 px, which leaves it 208 of the
    // starting 400 px.
    settingsLayout->addWidget(cardGroup, 1);
    settingsLayout->addWidget(pinGroup);
    settingsLayout->addWidget(pulseCountGroup);

    // The sliders' captions show their positions; to assistive technology
    // the boxes and sliders are named by what they set, their positions are
    // the sliders' values, and the captions their descriptions.
    periodGroup = newGroup("periodGroup", QString(), this);
    // Replaces the empty name newGroup took from the title, which changes with the slider and so
    // cannot serve as a steady name.
    periodGroup->setAccessibleName("Period");
    periodSlider = newSlider("periodSlider", 1, 65535, start.period, periodGroup);
    periodSlider->setAccessibleName("Period");
    fillGroup(periodGroup, periodSlider);
    countGroup = newGroup("countGroup", QString(), this);
    countGroup->setAccessibleName("Count");
    // The range is symmetric about 0, so -32768 cannot be chosen although it would fit a signed
    // 16-bit value.
    countSlider = newSlider("countSlider", -32767, 32767, start.count, countGroup);
    countSlider->setAccessibleName("Count");
    fillGroup(countGroup, countSlider);
    // Nothing is connected to the sliders yet, so the first captions are set by hand.
    showPeriod();
    showCount();

    buttonRow = new QWidget(this);
    buttonRow->setObjectName("buttonRow");
    // The row's children are placed by hand, so the window watches for the row's Resize events to
    // move the buttons.
    buttonRow->installEventFilter(this);
    directionCheck = newCheck("directionCheck", "Direction", start.direction, buttonRow);
    ctrlCheck = newCheck("ctrlCheck", "CTRL", start.ctrl, buttonRow);
    selectCheck = newCheck("selectCheck", "Select", start.select, buttonRow);
    updateButton = newButton("updateButton", "Update Motor Control", buttonRow);
    // Outside a QDialog, being the default does not bring Enter to this button from other
    // controls; keyPressEvent does that.
    updateButton->setDefault(true);
    debugLogButton = newButton("debugLogButton", "Debug Log", buttonRow);
    // A focused button takes Enter for itself, as a dialog's buttons do.
    debugLogButton->setAutoDefault(true);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName("statusBar");
    statusBar->setAccessibleName("Status");
    statusLabel = new QLabel(statusBar);
    statusLabel->setObjectName("statusLabel");
    statusLabel->setAlignment(Qt::AlignCenter);
    statusBar->addWidget(statusLabel, 1);

    liveStatus = new brenlow::LiveStatus(this);

    flashTimer = new QTimer(this);
    flashTimer->setObjectName("flashTimer");
    // The timer repeats until stepFlash stops it.
    flashTimer->setInterval(kFlashIntervalMs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(settingsRow);
    layout->addWidget(periodGroup);
    layout->addWidget(countGroup);
    layout->addWidget(buttonRow);
    // All rows have fixed heights, so this stretch takes up any spare height: at the designed 44 +
    // 48 + 48 + 53 + 20 = 213 px it gets 12 of the starting 225.
    layout->addStretch(1);
    layout->addWidget(statusBar);

    // Each call puts its second control right after its first, so the pairs must stay in chain
    // order. The check boxes come last although they are created before the buttons.
    setTabOrder(cardCombo, pinCombo);
    setTabOrder(pinCombo, pulseCountEdit);
    setTabOrder(pulseCountEdit, periodSlider);
    setTabOrder(periodSlider, countSlider);
    setTabOrder(countSlider, updateButton);
    setTabOrder(updateButton, debugLogButton);
    setTabOrder(debugLogButton, directionCheck);
    setTabOrder(directionCheck, ctrlCheck);
    setTabOrder(ctrlCheck, selectCheck);

    // The labels' mnemonics, each letter once in the window.
    addMnemonic(this, Qt::Key_C, cardCombo);
    addMnemonic(this, Qt::Key_P, pinCombo);
    addMnemonic(this, Qt::Key_L, pulseCountEdit);
    addMnemonic(this, Qt::Key_F, periodSlider);
    addMnemonic(this, Qt::Key_O, countSlider);
    // Unlike the letters above, these click the button or toggle the box. Setting a new text on a
    // button replaces its shortcut, so a caption changed later needs its shortcut set again.
    directionCheck->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    ctrlCheck->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    selectCheck->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    updateButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
    debugLogButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    brenlow::openMenusFromKeyboard(this);

    brenlow::useDirectGroupBoxFrames(this);
    // Needs all the controls to exist, and comes before centring because it may widen the window.
    fitToFont();
    brenlow::centreOnScreen(this);

    connect(periodSlider, &QSlider::valueChanged, this, &OutputWindow::showPeriod);
    connect(countSlider, &QSlider::valueChanged, this, &OutputWindow::showCount);
    connect(updateButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { updateMotorControl(); }));
    connect(debugLogButton, &QPushButton::clicked, this, &OutputWindow::showDebugLog);
    connect(flashTimer, &QTimer::timeout, this, &OutputWindow::stepFlash);

    brenlow::fillCardCombo(cardCombo, brenlow::CardQueryFailure::Unknown);
    // The enumerator's value is used as a row number, so the values must follow the order of the
    // pin list, from 0.
    pinCombo->setCurrentIndex(static_cast<int>(start.pinPair));
}

// Until a window is set, logLine drops its lines and the debug log button does nothing.
void OutputWindow::setDebugLog(DebugLogWindow* window) {
    debugLog = window;
}

void OutputWindow::logLine(const std::string& text) {
    if (debugLog) {
        debugLog->appendLine(QString::fromStdString(text));
    }
}

// Reads the slider itself rather than a signal argument, so the constructor can call it too. With
// a period of 1250 the caption is "Freq: 1250 (10µs)".
void OutputWindow::showPeriod() {
    const QString caption = QString::fromStdString(
        periodCaption(periodSlider->value(), brenlow::localeDecimalSeparator()));
    periodGroup->setTitle(caption);
    periodGroup->setAccessibleDescription(caption);
    periodSlider->setAccessibleDescription(caption);
}

void OutputWindow::showCount() {
    const QString caption = QString::fromStdString(countCaption(countSlider->value()));
    countGroup->setTitle(caption);
    countGroup->setAccessibleDescription(caption);
    countSlider->setAccessibleDescription(caption);
}

// Takes the settings as they stand at the press, runs the update and shows how it went. It ends in
// one of two signals, updateStopped when the update did not run or updateFinished with the summary
// and colour, unless an exception leaves it first.
void OutputWindow::updateMotorControl() {
    // Cleared first, so that a run that stops or throws does not leave the previous summary
    // standing as if it were its own.
    statusLabel->clear();
    brenlow::MotorControlInputs inputs;
    // The row number serves as the card number; with nothing selected it is -1.
    inputs.card = cardCombo->currentIndex();
    inputs.pulseText = pulseCountEdit->text().toStdString();
    inputs.pinPair = brenlow::pinPairAt(pinCombo->currentIndex());
    inputs.select = selectCheck->isChecked();
    inputs.ctrl = ctrlCheck->isChecked();
    inputs.direction = directionCheck->isChecked();
    inputs.period = periodSlider->value();
    inputs.count = countSlider->value();
    inputs.decimalSep = brenlow::localeDecimalSeparator();

    const brenlow::MotorControlOutcome outcome = brenlow::runMotorControlUpdate(inputs, writer);
    // Returns before the fade is touched, so a flash still running from an earlier update goes on
    // fading.
    if (!outcome.ran()) {
        emit updateStopped();
        return;
    }
    const QString summary = QString::fromStdString(outcome.summary);
    statusLabel->setText(summary);
    liveStatus->announce(summary);
    // Any result other than Written flashes red.
    const Rgb colour =
        outcome.result == brenlow::MotorControlResult::Written ? kFlashGreen : kFlashRed;
    fade.start(colour);
    // Shows the full colour at once; the first tick comes 15 ms later and already blends, with
    // weight (249/256)^2, about 0.95. Starting the timer again during a flash restarts its
    // interval.
    setStatusColour(colour);
    flashTimer->start();
    emit updateFinished(summary, QColor(colour.red, colour.green, colour.blue));
}

void OutputWindow::showDebugLog() {
    if (debugLog) {
        debugLog->show();
    }
}

// One timer tick of the fade. A green flash over a window colour of 240, 240, 240 gives 13, 254,
// 13 on the first tick; the 37th has weight 0 and paints the plain window colour, and the 38th
// comes here without a weight and ends the flash.
void OutputWindow::stepFlash() {
    const auto weight = fade.tick();
    if (!weight) {
        flashTimer->stop();
        statusBar->setAutoFillBackground(false);
        // An empty palette drops the flash colour set on the bar, so it takes its colours from the
        // window again.
        statusBar->setPalette(QPalette());
        statusBar->setFont(QFont());
        return;
    }
    // Resolved now, so a colour scheme changed during the flash is where the
    // fade ends.
    const Rgb windowColour = toRgb(palette().color(QPalette::Window));
    setStatusColour(blendColors(windowColour, fade.colour(), *weight));
}

// Changes one role in a copy of the bar's palette, which keeps the others, such as the text
// colour. Without the automatic fill a child widget does not paint that background itself.
void OutputWindow::setStatusColour(Rgb colour) {
    QPalette statusPalette = statusBar->palette();
    statusPalette.setColor(QPalette::Window, QColor(colour.red, colour.green, colour.blue));
    statusBar->setPalette(statusPalette);
    statusBar->setAutoFillBackground(true);
}

// A key press that the focused control leaves unhandled comes up to here. Enter on the keypad
// carries KeypadModifier, which is masked out; Enter with Ctrl, Shift or Alt goes to the base
// class, as does Enter while the update button is disabled.
void OutputWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        updateButton->isEnabled()) {
        updateButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The row already has its new size when the event arrives. The result comes from the base class,
// so the row still receives the event.
bool OutputWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buttonRow && event->type() == QEvent::Resize) {
        placeButtons();
    }
    return QWidget::eventFilter(watched, event);
}

void OutputWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The first comes as the constructor sets the window font, before the
    // controls it would size are made; the constructor fits them itself.
    if (event->type() == QEvent::FontChange && updateButtonSize.isValid()) {
        fitToFont();
    }
}

// Sizes everything as the larger of its designed size and what the current font needs, always
// starting from the constants, so a smaller font brings the controls back down. The window itself
// is widened when needed but not narrowed. The sizes it stores are what placeButtons works from.
void OutputWindow::fitToFont() {
    settingsRow->setFixedHeight(std::max({kSettingsRowHeight, cardGroup->minimumSizeHint().height(),
                                          pinGroup->minimumSizeHint().height(),
                                          pulseCountGroup->minimumSizeHint().height()}));
    for (QGroupBox* group : {periodGroup, countGroup}) {
        group->setFixedHeight(std::max(kSliderGroupHeight, group->minimumSizeHint().height()));
    }
    // All three boxes get one size, large enough for the longest caption.
    QSize check = kCheckSize;
    for (const QCheckBox* box : {directionCheck, ctrlCheck, selectCheck}) {
        check = check.expandedTo(box->sizeHint());
    }
    // As designed the boxes overlap by a row; grown, they are stacked apart.
    const int pitch = check.height() > kCheckSize.height() ? check.height() : kCheckPitch;
    // As designed the tops are 0, 16 and 32. The loop leaves top one pitch beyond the last box,
    // which is why the row height below subtracts a pitch: 48 - 16 + 17 + 4 = 53.
    int top = 0;
    for (QCheckBox* box : {directionCheck, ctrlCheck, selectCheck}) {
        box->setGeometry(QRect(QPoint(kCheckLeft, top), check));
        top += pitch;
    }
    // Both button sizes and designedRow must be set before the row's height changes, since that
    // can send a Resize whose filter calls placeButtons at once.
    updateButtonSize = kUpdateButtonPlace.size().expandedTo(updateButton->sizeHint());
    debugLogButtonSize = kDebugLogButtonSize.expandedTo(debugLogButton->sizeHint());
    designedRow = QSize(kButtonRowSize.width(),
                        std::max({kButtonRowSize.height(), top - pitch + check.height() + 4,
                                  updateButtonSize.height() + debugLogButtonSize.height()}));
    buttonRow->setFixedHeight(designedRow.height());
    statusBar->setFixedHeight(std::max(kStatusBarHeight, fontMetrics().height() + 6));
    // Wide enough that the update button, about its place right of the
    // middle, clears the check boxes on its left and the debug log button on
    // its right.
    const int offset = kUpdateButtonPlace.center().x() + 1 - kButtonRowSize.width() / 2;
    // Rounded up, so an odd width still gets its full half.
    const int half = (updateButtonSize.width() + 1) / 2;
    // Each side's need, measured from the middle, is doubled to a window width. At the designed
    // sizes that is 2 * (24 + 64 + 4 + 96) = 376 on the right and 2 * (56 + 97 + 4 + 64 - 24) =
    // 394 on the left, so 400 is enough.
    const int needed = std::max(2 * (offset + half + kButtonRowGap + debugLogButtonSize.width()),
                                2 * (kCheckLeft + check.width() + kButtonRowGap + half - offset));
    if (needed > width()) {
        resize(needed, height());
    }
    // A font change can alter the button sizes while the row keeps its own, and then no Resize
    // event would place them.
    placeButtons();
}

// The update button keeps its offset from the row's centre, the debug log
// button its corner, as the window is resized; a button grown with the font
// grows about its centre.
void OutputWindow::placeButtons() {
    // Growth is measured against the 400 px design width. In a row 500 px wide the update button
    // moves right by 50 to x = 210, its middle still 24 px right of the row's; made 20 px wider at
    // 400, it starts 10 px further left.
    const QSize grown = buttonRow->size() - designedRow;
    const QSize wider = updateButtonSize - kUpdateButtonPlace.size();
    updateButton->setGeometry(
        QRect(kUpdateButtonPlace.topLeft() +
                  QPoint((grown.width() - wider.width()) / 2,
                         (grown.height() - wider.height()) / 2 +
                             (designedRow.height() - kButtonRowSize.height()) / 2),
              updateButtonSize));
    // In the designed 400 by 53 row this puts the button at 304, 29, which is 16 px clear of the
    // update button's right edge at 288.
    debugLogButton->setGeometry(QRect(QPoint(buttonRow->width() - debugLogButtonSize.width(),
                                             buttonRow->height() - debugLogButtonSize.height()),
                                      debugLogButtonSize));
}
} // namespace ostrine
