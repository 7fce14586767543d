#include "vantrel/ui/MeasurementWindow.h"

#include "card/CardRegisters.h"
#include "core/IntegerConversion.h"
#include "core/TextFormat.h"
#include "vantrel/logic/FormatFilter.h"
#include "vantrel/logic/ReadingsTable.h"
#include "vantrel/ui/BevelFrame.h"
#include "vantrel/ui/FlowLayout.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MonospaceFont.h"
#include "vantrel/ui/PortColour.h"
#include "vantrel/ui/RecordingWindow.h"
#include "vantrel/ui/TrendWindow.h"
#include "widgets/CardCombo.h"
#include "widgets/ErrorBox.h"
#include "widgets/LocaleText.h"
#include "widgets/MessageFont.h"
#include "widgets/WindowPlacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace vantrel {

namespace {

constexpr int kAlignMargin = 3;
constexpr int kPollMilliseconds = 1000;

// An offset or data text is hexadecimal; the "$" makes the integer
// conversion read it so, and its error names the text with the "$".
int32_t hexEditValue(const QLineEdit* edit) {
    return brenlow::parseInteger("$" + edit->text().toStdString());
}

// The window as assistive technology and test automation see it: a look at
// its children builds the register console first, so that it is there among
// them, hidden, as if it had been built with the window.
class MeasurementWindowAccessible : public QAccessibleWidget {
public:
    explicit MeasurementWindowAccessible(MeasurementWindow* window)
        : QAccessibleWidget(window, QAccessible::Client) {}

    int childCount() const override {
        buildConsole();
        return QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        buildConsole();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        buildConsole();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    void buildConsole() const {
        static_cast<MeasurementWindow*>(widget())->ensureRegisterConsole();
    }
};

QAccessibleInterface* measurementWindowAccessible(const QString& className, QObject* object) {
    auto* window = qobject_cast<MeasurementWindow*>(object);
    if (window == nullptr ||
        className != QLatin1String(MeasurementWindow::staticMetaObject.className())) {
        return nullptr;
    }
    return new MeasurementWindowAccessible(window);
}

} // namespace

MeasurementWindow::MeasurementWindow(QWidget* parent)
    : QWidget(parent)
    , trendSpan(TrendWindow::kSpans[TrendWindow::kDefaultSpanIndex])
    , decimalSeparator(brenlow::localeDecimalSeparator()) {
    // The font comes first, so that every control is made and laid out once,
    // in the font it shows. 11 pixels is the size kept when the desktop
    // reports no message font.
    QFont windowFont;
    windowFont.setPixelSize(11);
    brenlow::applyMessageFont(windowFont);
    setFont(windowFont);

    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&measurementWindowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    cardCombo = new QComboBox(this);
    startStopButton = new QPushButton(QStringLiteral("Start Reading"), this);
    linePanelGrid = new BevelFrame(this);
    pollTimer = new QTimer(this);
    copyReadingsAction = new QAction(QStringLiteral("Copy Readings"), this);
    recordAllLinesAction = new QAction(QStringLiteral("Record All Lines…"), this);

    setWindowTitle(QStringLiteral("Brenlow Phase 2 Eng Test"));

    cardCombo->setObjectName(QStringLiteral("cardCombo"));
    cardCombo->setAccessibleName(QStringLiteral("Card"));

    startStopButton->setObjectName(QStringLiteral("startStopButton"));
    startStopButton->setFixedHeight(25);
    connect(startStopButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { toggleReading(); }));

    linePanelGrid->setObjectName(QStringLiteral("linePanelGrid"));
    linePanelGrid->setAccessibleName(QStringLiteral("Bit panels"));
    linePanelGrid->setFrameStyle(QFrame::Panel | QFrame::Raised);
    linePanelGrid->setLineWidth(1);
    auto* flow = new FlowLayout(linePanelGrid);
    // The border inside the bevel.
    flow->setContentsMargins(1, 1, 1, 1);

    pollTimer->setObjectName(QStringLiteral("pollTimer"));
    pollTimer->setInterval(kPollMilliseconds);
    connect(pollTimer, &QTimer::timeout, this, brenlow::guarded(this, [this] { pollLines(); }));

    // Anywhere in the window, and in every line panel's menu; there is
    // nothing to copy before the first Start.
    copyReadingsAction->setObjectName(QStringLiteral("copyReadingsAction"));
    copyReadingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyReadingsAction->setShortcutContext(Qt::WindowShortcut);
    copyReadingsAction->setEnabled(false);
    connect(copyReadingsAction, &QAction::triggered, this,
            brenlow::guarded(this, [this] { copyReadings(); }));
    addAction(copyReadingsAction);

    recordAllLinesAction->setObjectName(QStringLiteral("recordAllLinesAction"));
    recordAllLinesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    recordAllLinesAction->setShortcutContext(Qt::WindowShortcut);
    connect(recordAllLinesAction, &QAction::triggered, this,
            brenlow::guarded(this, [this] { chooseRecordingFile(); }));
    addAction(recordAllLinesAction);
    wallClock = [] { return std::chrono::system_clock::now(); };

    const auto started = std::chrono::steady_clock::now();
    tickClock = [started] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
    };

    // The controls aligned to the top keep a margin on every side, so two
    // neighbours are two margins apart; the hidden console takes no room.
    topControls = new QVBoxLayout;
    topControls->setContentsMargins(kAlignMargin, kAlignMargin, kAlignMargin, kAlignMargin);
    topControls->setSpacing(2 * kAlignMargin);
    topControls->addWidget(cardCombo);
    topControls->addWidget(startStopButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(topControls);
    layout->addWidget(linePanelGrid, 1);

    resize(kWidth, kHeight);
    brenlow::centreOnScreen(this);

    brenlow::fillCardCombo(cardCombo, brenlow::CardQueryFailure::ErrorCode);
}

MeasurementWindow::~MeasurementWindow() = default;

QFrame* MeasurementWindow::ensureRegisterConsole() {
    if (registerConsole == nullptr) {
        buildRegisterConsole();
    }
    return registerConsole;
}

void MeasurementWindow::buildRegisterConsole() {
    registerConsole = new QFrame(this);
    registerConsole->setObjectName(QStringLiteral("registerConsole"));
    registerConsole->setAccessibleName(QStringLiteral("Register access"));
    registerConsole->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    registerConsole->setMinimumWidth(500);
    registerConsole->setFixedHeight(171);
    registerConsole->resize(502, 171);

    // A caption above its box, both as wide as the panel less its edges.
    const auto inputPanel = [this](const char* name, const QRect& place, const QString& caption,
                                   const char* labelName, const QString& text, const char* editName,
                                   QLabel*& label, QLineEdit*& edit) {
        auto* panel = new QFrame(registerConsole);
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

    memoryGroup = new QGroupBox(QStringLiteral("Memory"), registerConsole);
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
                    brenlow::guarded(this, [this, width] { writeMemory(width); }));
        } else {
            connect(place.button, &QPushButton::clicked, this,
                    brenlow::guarded(this, [this, width] { readMemory(width); }));
        }
    }

    accessLog = new QPlainTextEdit(registerConsole);
    accessLog->setObjectName(QStringLiteral("accessLog"));
    accessLog->setAccessibleName(QStringLiteral("Access log"));
    accessLog->setGeometry(276, 46, 217, 115);
    accessLog->setReadOnly(true);
    accessLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    accessLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    accessLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    accessLog->setTabChangesFocus(true);
    // Monospaced, so that the log's columns line up; the size is the window's.
    accessLog->setFont(monospaceFont(accessLog->font()));

    registerConsole->setVisible(false);
    // Where it would stand had it been made with the window: between the card
    // list and Start in the layout, among the window's children (the order of
    // the accessibility tree) and in the tab order.
    topControls->insertWidget(1, registerConsole);
    registerConsole->stackUnder(startStopButton);
    QWidget* previous = cardCombo;
    for (QWidget* next : std::initializer_list<QWidget*>{offsetEdit, dataEdit, write8Button,
                                                         write16Button, write32Button, read8Button,
                                                         read16Button, read32Button, accessLog}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // A window that has had its size placed the panels then.
    if (!testAttribute(Qt::WA_PendingResizeEvent)) {
        placeInputPanels();
    }
}

void MeasurementWindow::toggleReading() {
    if (pollTimer->isActive()) {
        pollTimer->stop();
        measurement->pause();
        startStopButton->setText(QStringLiteral("&Start Reading"));
        return;
    }
    // A Start after a Stop goes on with the same panels and session.
    if (!measurement) {
        createLinePanels();
    }
    pollTimer->start();
    startStopButton->setText(QStringLiteral("&Stop Reading"));
}

void MeasurementWindow::createLinePanels() {
    QLayout* flow = linePanelGrid->layout();
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        auto* panel = new LinePanel(linePanelGrid);
        flow->addWidget(panel);
        panel->setVisible(true);
        panel->setObjectName(QStringLiteral("linePanel%1").arg(line));
        panel->setLineNumber(line);
        linePanels[static_cast<std::size_t>(line)] = panel;
        connect(
            panel, &LinePanel::customContextMenuRequested, this,
            [this, panel, line](const QPoint& at) { showLineMenu(line, panel->mapToGlobal(at)); });
        connect(panel, &LinePanel::trendRequested, this,
                brenlow::guarded(this, [this, line] { showTrend(line); }));
    }
    colourPortB();
    measurement.emplace();
    copyReadingsAction->setEnabled(true);
}

void MeasurementWindow::showLineMenu(int line, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lineMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* showTrendAction = menu->addAction(QStringLiteral("Show Trend"));
    showTrendAction->setObjectName(QStringLiteral("showTrendAction"));
    connect(showTrendAction, &QAction::triggered, this,
            brenlow::guarded(this, [this, line] { showTrend(line); }));
    menu->addAction(copyReadingsAction);
    menu->addAction(recordAllLinesAction);
    menu->popup(globalPosition);
}

TrendWindow* MeasurementWindow::showTrend(int line) {
    if (!measurement || line < 0 || line >= brenlow::kLineCount) {
        return nullptr;
    }
    TrendWindow*& window = trendWindows[static_cast<std::size_t>(line)];
    if (window == nullptr) {
        window = new TrendWindow(line, this);
        window->setSpan(trendSpan);
        connect(window, &TrendWindow::spanChanged, this,
                [this](std::chrono::milliseconds visible) { trendSpan = visible; });
        window->setWallClock([this] { return wallClock(); });
    }
    window->showHistory(measurement->history(), decimalSeparator);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void MeasurementWindow::copyReadings() {
    if (!measurement) {
        return;
    }
    const std::string table = readingsTable(measurement->lineTexts());
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
}

void MeasurementWindow::setTickClock(std::function<std::chrono::milliseconds()> newClock) {
    tickClock = std::move(newClock);
}

void MeasurementWindow::setWallClock(
    std::function<std::chrono::system_clock::time_point()> newClock) {
    wallClock = std::move(newClock);
}

void MeasurementWindow::chooseRecordingFile() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Record All Lines"), QString(),
                                     QString::fromStdString(formatFilter(kRecordingFormats)));
    if (!path.isEmpty()) {
        startRecording(path);
    }
}

void MeasurementWindow::startRecording(const QString& path) {
    stopRecording();
    const std::string file = path.toStdString();
    recordingStarted = tickClock();
    Recording::Started started = Recording::start(file, recordingFormatFor(file), recordingStarted);
    if (!started.recording) {
        failRecording(file, started.error);
        return;
    }
    activeRecording = std::move(started.recording);
    recordingWindow = new RecordingWindow(path, this);
    connect(recordingWindow, &RecordingWindow::stopRequested, this, [this] { stopRecording(); });
    recordingWindow->show();
}

void MeasurementWindow::stopRecording() {
    activeRecording.reset();
    if (recordingWindow != nullptr) {
        // Closing the window asks to stop again; the recording is gone by
        // then, so it does nothing.
        RecordingWindow* window = std::exchange(recordingWindow, nullptr);
        window->close();
        window->deleteLater();
    }
}

void MeasurementWindow::recordPoll(std::chrono::milliseconds tick) {
    const std::string error = activeRecording->record(*measurement, polledCard, wallClock(), tick);
    if (!error.empty()) {
        const std::string path = activeRecording->path();
        stopRecording();
        failRecording(path, error);
        return;
    }
    recordingWindow->showProgress(tick - recordingStarted, activeRecording->samples(),
                                  activeRecording->fileSize());
}

void MeasurementWindow::failRecording(const std::string& path, const std::string& reason) {
    brenlow::showErrorBox(this, QStringLiteral("Recording to \"%1\" stopped: %2.")
                                    .arg(QDir::toNativeSeparators(QString::fromStdString(path)),
                                         QString::fromLocal8Bit(reason.c_str())));
}

void MeasurementWindow::colourPortB() {
    const QColor portB = portBColour(palette());
    for (int line = brenlow::kLinesPerPort; line < 2 * brenlow::kLinesPerPort; ++line) {
        linePanels[static_cast<std::size_t>(line)]->setColor(portB);
    }
}

void MeasurementWindow::pollLines() {
    if (!measurement) {
        return;
    }
    polledCard = cardCombo->currentIndex();
    const std::chrono::milliseconds tick = tickClock();
    const ChangedTexts changed = measurement->poll(polledCard, decimalSeparator, tick);
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        const auto index = static_cast<std::size_t>(line);
        if (changed[index] != 0) {
            linePanels[index]->showTexts(measurement->line(line).texts(), changed[index]);
        }
    }
    for (TrendWindow* window : trendWindows) {
        if (window != nullptr && window->isVisible()) {
            window->showHistory(measurement->history(), decimalSeparator);
        }
    }
    // Last, so that a failure's message box, whose event loop lets the timer
    // poll on, comes after this poll has been shown.
    if (activeRecording) {
        recordPoll(tick);
    }
    emit linesPolled();
}

void MeasurementWindow::writeMemory(int width) {
    const int32_t card = cardCombo->currentIndex();
    // The memory space is reached with 16-bit offsets.
    const auto offset = static_cast<uint16_t>(hexEditValue(offsetEdit));
    const auto value = static_cast<uint32_t>(hexEditValue(dataEdit));
    const uint16_t status =
        brenlow::writeRegister(card, brenlow::kMemorySpace, offset, value, width);
    logAccess(brenlow::AccessDirection::Write, width, offset, value, status);
}

void MeasurementWindow::readMemory(int width) {
    const int32_t card = cardCombo->currentIndex();
    const auto offset = static_cast<uint16_t>(hexEditValue(offsetEdit));
    const brenlow::RegisterRead read =
        brenlow::readRegister(card, brenlow::kMemorySpace, offset, width);
    logAccess(brenlow::AccessDirection::Read, width, offset, read.value, read.status);
    dataEdit->setText(QString::fromStdString(brenlow::hexText(read.value, width / 4)));
}

void MeasurementWindow::logAccess(brenlow::AccessDirection direction, int width, uint16_t offset,
                                  uint32_t value, uint16_t status) {
    accessLog->appendPlainText(QString::fromStdString(
        brenlow::logAccessText(brenlow::kMemorySpace, direction, width, offset, value, status)));
}

void MeasurementWindow::placeInputPanels() {
    const int half = width() / 2;
    offsetPanel->setGeometry(0, offsetPanel->y(), half, offsetPanel->height());
    dataPanel->setGeometry(half, dataPanel->y(), half, dataPanel->height());
}

void MeasurementWindow::closeEvent(QCloseEvent* event) {
    stopRecording();
    for (TrendWindow* window : trendWindows) {
        if (window != nullptr) {
            window->close();
        }
    }
    QWidget::closeEvent(event);
}

void MeasurementWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (registerConsole != nullptr) {
        placeInputPanels();
    }
}

void MeasurementWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && measurement) {
        colourPortB();
    }
}

} // namespace vantrel
