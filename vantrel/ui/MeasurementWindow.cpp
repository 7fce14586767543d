#include "vantrel/ui/MeasurementWindow.h"

#include "card/CardRegisters.h"
#include "vantrel/logic/FormatFilter.h"
#include "vantrel/logic/LimitsModel.h"
#include "vantrel/logic/ReadingsTable.h"
#include "vantrel/ui/LimitsWindow.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/LinePanelGrid.h"
#include "vantrel/ui/OverlayScrollArea.h"
#include "vantrel/ui/PortColour.h"
#include "vantrel/ui/RecordingWindow.h"
#include "vantrel/ui/RegisterConsole.h"
#include "vantrel/ui/SaveFileDialog.h"
#include "vantrel/ui/TrendWindow.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/CardCombo.h"
#include "widgets/ErrorBox.h"
#include "widgets/KeyboardMenus.h"
#include "widgets/LiveStatus.h"
#include "widgets/LocaleText.h"
#include "widgets/MessageFont.h"
#include "widgets/WindowAccessible.h"
#include "widgets/WindowPlacement.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

constexpr int kAlignMargin = 3;

// The window as assistive technology and test automation see it: a look at
// its children builds the register console first, so that it is there among
// them, hidden, as if it had been built with the window.
class MeasurementWindowAccessible : public brenlow::WindowAccessible {
public:
    explicit MeasurementWindowAccessible(MeasurementWindow* window)
        : WindowAccessible(window) {}

    int childCount() const override {
        buildConsole();
        return WindowAccessible::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        buildConsole();
        return WindowAccessible::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        buildConsole();
        return WindowAccessible::indexOfChild(child);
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
    , decimalSeparator(brenlow::localeDecimalSeparator())
    , limits(std::make_unique<LimitsModel>()) {
    // The font comes first, so that every control is made and laid out once,
    // in the font it shows. 11 pixels is the size kept when the desktop
    // reports no message font.
    QFont windowFont;
    windowFont.setPixelSize(11);
    brenlow::applyMessageFont(windowFont);
    setFont(windowFont);

    // The window's own interface is asked for before the shared ones.
    brenlow::useAccessibleInterfaces();
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&measurementWindowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    cardLabel = new QLabel(QStringLiteral("Card"), this);
    cardCombo = new QComboBox(this);
    startStopButton = new QPushButton(QStringLiteral("Start Reading"), this);
    linePanelScrollArea = new OverlayScrollArea(this);
    linePanelGrid = new LinePanelGrid(linePanelScrollArea);
    liveStatus = new brenlow::LiveStatus(this);
    pollTimer = new QTimer(this);
    copyReadingsAction = new QAction(QStringLiteral("&Copy Readings"), this);
    recordAllLinesAction = new QAction(QStringLiteral("&Record All Lines…"), this);
    limitsAction = new QAction(QStringLiteral("&Limits…"), this);

    setWindowTitle(QStringLiteral("Brenlow Phase 2 Eng Test"));

    cardLabel->setObjectName(QStringLiteral("cardLabel"));
    cardLabel->setBuddy(cardCombo);
    cardLabel->hide();
    cardCombo->setObjectName(QStringLiteral("cardCombo"));
    cardCombo->setAccessibleName(QStringLiteral("Card"));

    startStopButton->setObjectName(QStringLiteral("startStopButton"));
    startStopButton->setFixedHeight(25);
    connect(startStopButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { toggleReading(); }));

    linePanelScrollArea->setObjectName(QStringLiteral("linePanelScrollArea"));
    linePanelScrollArea->setAccessibleName(QStringLiteral("Bit panels"));
    linePanelScrollArea->verticalScrollBar()->setAccessibleName(QStringLiteral("Bit panels"));
    linePanelScrollArea->horizontalScrollBar()->setAccessibleName(QStringLiteral("Bit panels"));
    linePanelGrid->setObjectName(QStringLiteral("linePanelGrid"));
    linePanelGrid->setAccessibleName(QStringLiteral("Bit panels"));
    linePanelScrollArea->setContent(linePanelGrid);
    connect(linePanelGrid, &LinePanelGrid::panelFocused, this,
            [this](LinePanel* panel) { linePanelScrollArea->ensureWidgetVisible(panel); });

    pollTimer->setObjectName(QStringLiteral("pollTimer"));
    pollTimer->setInterval(MeasurementSession::kPollInterval);
    // Queued, so that a message box a poll opens (a recording it could not
    // write, a poll that failed) runs its event loop once the timer's event
    // has been delivered: Qt delivers a timer's event again only after the
    // one before has returned, so a box opened inside it held the polls until
    // it was closed.
    connect(
        pollTimer, &QTimer::timeout, this, [this] { pollOrSayWhy(); }, Qt::QueuedConnection);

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

    limitsAction->setObjectName(QStringLiteral("limitsAction"));
    limitsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    limitsAction->setShortcutContext(Qt::WindowShortcut);
    connect(limitsAction, &QAction::triggered, this,
            brenlow::guarded(this, [this] { showLimits(); }));
    addAction(limitsAction);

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
    layout->addWidget(linePanelScrollArea, 1);

    brenlow::openMenusFromKeyboard(this);

    resize(kWidth, kHeight);
    brenlow::centreOnScreen(this);

    brenlow::fillCardCombo(cardCombo, brenlow::CardQueryFailure::ErrorCode);
    measurement.chooseCard(cardCombo->currentIndex());
    connect(cardCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { measurement.chooseCard(index); });
}

MeasurementWindow::~MeasurementWindow() = default;

QFrame* MeasurementWindow::ensureRegisterConsole() {
    if (registerConsole != nullptr) {
        return registerConsole;
    }
    registerConsole = new RegisterConsole(measurement, this);
    // Where it would stand had it been made with the window: between the card
    // list and Start in the layout, among the window's children (the order of
    // the accessibility tree) and in the tab order.
    topControls->insertWidget(1, registerConsole);
    registerConsole->stackUnder(startStopButton);
    QWidget* previous = cardCombo;
    for (QWidget* next : registerConsole->tabChain()) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // A window that has had its size placed the panels then.
    if (!testAttribute(Qt::WA_PendingResizeEvent)) {
        registerConsole->placeInputPanels(width());
    }
    return registerConsole;
}

void MeasurementWindow::toggleReading() {
    if (pollTimer->isActive()) {
        pollTimer->stop();
        measurement.pause();
        startStopButton->setText(QStringLiteral("&Start Reading"));
        liveStatus->announce(QStringLiteral("Reading stopped"));
        return;
    }
    // A Start after a Stop goes on with the same panels and session.
    if (!measurement.started()) {
        createLinePanels();
    }
    measurement.start();
    pollTimer->start();
    startStopButton->setText(QStringLiteral("&Stop Reading"));
    liveStatus->announce(QStringLiteral("Reading started"));
}

void MeasurementWindow::createLinePanels() {
    // Made with their accessibility events held back, then told panel by
    // panel: the 24 panels' widgets send well over a thousand, and a screen
    // reader drowning in them drops what comes next, such as the
    // announcement that reading started.
    const QAccessible::UpdateHandler handler =
        QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        auto* panel = new LinePanel(linePanelGrid);
        linePanelGrid->addPanel(panel);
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
    QAccessible::installUpdateHandler(handler);
    for (LinePanel* panel : linePanels) {
        QAccessibleEvent made(panel, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&made);
    }
    colourPortB();
    copyReadingsAction->setEnabled(true);
}

void MeasurementWindow::showLineMenu(int line, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lineMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* showTrendAction = menu->addAction(QStringLiteral("&Show Trend"));
    showTrendAction->setObjectName(QStringLiteral("showTrendAction"));
    connect(showTrendAction, &QAction::triggered, this,
            brenlow::guarded(this, [this, line] { showTrend(line); }));
    menu->addAction(copyReadingsAction);
    menu->addAction(recordAllLinesAction);
    menu->addAction(limitsAction);
    menu->popup(globalPosition);
}

TrendWindow* MeasurementWindow::showTrend(int line) {
    if (!measurement.started() || line < 0 || line >= brenlow::kLineCount) {
        return nullptr;
    }
    TrendWindow*& window = trendWindows[static_cast<std::size_t>(line)];
    if (window == nullptr) {
        window = new TrendWindow(line, this);
        window->setSpan(trendSpan);
        connect(window, &TrendWindow::spanChanged, this,
                [this](std::chrono::milliseconds visible) { trendSpan = visible; });
        window->setWallClock([this] { return measurement.wallTime(); });
        // The window's shortcuts work from its trend windows too.
        window->addActions({copyReadingsAction, recordAllLinesAction, limitsAction});
        window->showLimitBands(*limits);
    }
    window->showHistory(measurement.history(), decimalSeparator);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

LimitsWindow* MeasurementWindow::showLimits() {
    if (limitsWindow == nullptr) {
        limitsWindow = new LimitsWindow(*limits, this);
        connect(limitsWindow, &LimitsWindow::limitsChanged, this, [this] {
            for (TrendWindow* window : trendWindows) {
                if (window != nullptr) {
                    window->showLimitBands(*limits);
                }
            }
        });
    }
    limitsWindow->show();
    limitsWindow->raise();
    limitsWindow->activateWindow();
    return limitsWindow;
}

void MeasurementWindow::copyReadings() {
    if (!measurement.started()) {
        return;
    }
    const std::string table = readingsTable(measurement.lineTexts());
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
}

void MeasurementWindow::setTickClock(std::function<std::chrono::milliseconds()> newClock) {
    measurement.setTickClock(std::move(newClock));
}

void MeasurementWindow::setWallClock(
    std::function<std::chrono::system_clock::time_point()> newClock) {
    measurement.setWallClock(std::move(newClock));
}

void MeasurementWindow::chooseRecordingFile() {
    const QString path =
        askSaveFileName(this, QStringLiteral("Record All Lines"), kRecordingFormats);
    if (!path.isEmpty()) {
        startRecording(path);
    }
}

void MeasurementWindow::startRecording(const QString& path) {
    stopRecording();
    if (const std::optional<RecordingFailure> failure =
            measurement.startRecording(path.toStdString())) {
        failRecording(*failure);
        return;
    }
    recordingWindow = new RecordingWindow(path, this);
    connect(recordingWindow, &RecordingWindow::stopRequested, this, [this] { stopRecording(); });
    // What the file holds before the first poll: CSV's header.
    recordingWindow->showProgress({}, 0, measurement.recording()->fileSize());
    recordingWindow->show();
    liveStatus->announce(
        QStringLiteral("Recording to \"%1\" started").arg(QDir::toNativeSeparators(path)));
}

void MeasurementWindow::stopRecording() {
    const bool recording = measurement.recording() != nullptr;
    measurement.stopRecording();
    closeRecordingWindow();
    if (recording) {
        liveStatus->announce(QStringLiteral("Recording stopped"));
    }
}

void MeasurementWindow::closeRecordingWindow() {
    if (recordingWindow != nullptr) {
        // Closing the window asks to stop again; the recording is gone by
        // then, so it does nothing.
        RecordingWindow* window = std::exchange(recordingWindow, nullptr);
        window->close();
        window->deleteLater();
    }
}

void MeasurementWindow::showRecorded(const PollReport& report) {
    if (report.recorded) {
        recordingWindow->showProgress(report.recorded->recorded, report.recorded->samples,
                                      report.recorded->bytes);
    } else if (report.recordingFailed) {
        closeRecordingWindow();
        failRecording(*report.recordingFailed);
    }
}

void MeasurementWindow::failRecording(const RecordingFailure& failure) {
    const QString message = QStringLiteral("Recording to \"%1\" stopped: %2.")
                                .arg(QDir::toNativeSeparators(QString::fromStdString(failure.path)),
                                     QString::fromLocal8Bit(failure.reason.c_str()));
    // Told before the box, whose event loop holds this handler until it closes.
    liveStatus->announce(QStringLiteral("Recording failed: ") + message);
    brenlow::showErrorBox(this, message);
}

void MeasurementWindow::colourPortB() {
    const QColor portB = portBColour(palette());
    for (int line = brenlow::kLinesPerPort; line < 2 * brenlow::kLinesPerPort; ++line) {
        linePanels[static_cast<std::size_t>(line)]->setColor(portB);
    }
}

void MeasurementWindow::pollOrSayWhy() {
    try {
        pollLines();
    } catch (const std::exception& error) {
        // The polls go on while the box is open; one that fails meanwhile
        // adds no second box over it.
        if (pollFailureShown) {
            return;
        }
        pollFailureShown = true;
        const QPointer<MeasurementWindow> window(this);
        brenlow::showErrorBox(this, QString::fromUtf8(error.what()));
        if (window) {
            pollFailureShown = false;
        }
    }
}

void MeasurementWindow::pollLines() {
    const PollReport report = measurement.poll(decimalSeparator);
    if (!report.read) {
        return;
    }
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        const auto index = static_cast<std::size_t>(line);
        if (report.changed[index] != 0) {
            linePanels[index]->showTexts(measurement.line(line).texts(), report.changed[index]);
        }
    }
    for (TrendWindow* window : trendWindows) {
        if (window != nullptr && window->isVisible()) {
            window->showHistory(measurement.history(), decimalSeparator);
        }
    }
    limits->update(report);
    if (limitsWindow != nullptr) {
        limitsWindow->showPoll();
    }
    // Last, so that a failure's message box, during which the timer polls
    // on, comes after this poll has been shown.
    showRecorded(report);
    emit linesPolled();
}

void MeasurementWindow::closeEvent(QCloseEvent* event) {
    stopRecording();
    for (TrendWindow* window : trendWindows) {
        if (window != nullptr) {
            window->close();
        }
    }
    if (limitsWindow != nullptr) {
        limitsWindow->close();
    }
    QWidget::closeEvent(event);
}

void MeasurementWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (registerConsole != nullptr) {
        registerConsole->placeInputPanels(width());
    }
}

void MeasurementWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && measurement.started()) {
        colourPortB();
    }
}

} // namespace vantrel
