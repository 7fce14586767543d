#include "vantrel/ui/MeasurementWindow.h"

#include "card/CardRegisters.h"
#include "vantrel/logic/ReadingsTable.h"
#include "vantrel/ui/BevelFrame.h"
#include "vantrel/ui/FlowLayout.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/PortColour.h"
#include "vantrel/ui/RecordingWindow.h"
#include "vantrel/ui/RegisterConsole.h"
#include "vantrel/ui/SaveFileDialog.h"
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
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace vantrel {

namespace {

constexpr int kAlignMargin = 3;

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
    pollTimer->setInterval(MeasurementSession::kPollInterval);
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
        return;
    }
    // A Start after a Stop goes on with the same panels and session.
    if (!measurement.started()) {
        createLinePanels();
    }
    measurement.start();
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
    }
    window->showHistory(measurement.history(), decimalSeparator);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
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
}

void MeasurementWindow::stopRecording() {
    measurement.stopRecording();
    closeRecordingWindow();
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
    brenlow::showErrorBox(this,
                          QStringLiteral("Recording to \"%1\" stopped: %2.")
                              .arg(QDir::toNativeSeparators(QString::fromStdString(failure.path)),
                                   QString::fromLocal8Bit(failure.reason.c_str())));
}

void MeasurementWindow::colourPortB() {
    const QColor portB = portBColour(palette());
    for (int line = brenlow::kLinesPerPort; line < 2 * brenlow::kLinesPerPort; ++line) {
        linePanels[static_cast<std::size_t>(line)]->setColor(portB);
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
    // Last, so that a failure's message box, whose event loop lets the timer
    // poll on, comes after this poll has been shown.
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
