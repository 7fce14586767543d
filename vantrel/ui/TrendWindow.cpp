#include "vantrel/ui/TrendWindow.h"

#include "card/CardRegisters.h"
#include "card/ReadingTexts.h"
#include "vantrel/logic/LimitsModel.h"
#include "vantrel/logic/TrendDescription.h"
#include "vantrel/logic/TrendSamples.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/ui/HeadedLabel.h"
#include "vantrel/ui/SaveFileDialog.h"
#include "vantrel/ui/TrendPlot.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/ErrorBox.h"
#include "widgets/KeyboardMenus.h"
#include "widgets/SaveFile.h"
#include "widgets/WindowAccessible.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

// The widest text a statistic can take ("- -", "100.00%", "999.999 KHz").
const QString kWidestStatistic = QStringLiteral("999.999 KHz");

const QString kNoReadingText = QString::fromUtf8(
    brenlow::kNoReading.data(), static_cast<qsizetype>(brenlow::kNoReading.size()));

} // namespace

TrendWindow::TrendWindow(int lineNumber, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , shownLine(lineNumber)
    , spanCombo(new QComboBox(this))
    , plots{new TrendPlot(TrendQuantity::Frequency, this),
            new TrendPlot(TrendQuantity::DutyCycle, this)}
    , wallClock([] { return std::chrono::system_clock::now(); })
    , readoutLabel(new QLabel(this)) {
    brenlow::useAccessibleInterfaces();
    brenlow::useWindowAccessible<TrendWindow>();
    setObjectName(QStringLiteral("trendWindow%1").arg(lineNumber));
    setWindowTitle(QString::fromStdString(trendTitle(lineNumber, std::nullopt)));

    spanCombo->setObjectName(QStringLiteral("spanCombo"));
    spanCombo->setAccessibleName(QStringLiteral("Span"));
    spanCombo->addItems({QStringLiteral("1 min"), QStringLiteral("10 min"), QStringLiteral("1 h")});
    spanCombo->setCurrentIndex(kDefaultSpanIndex);
    connect(spanCombo, &QComboBox::currentIndexChanged, this, [this] { changeSpan(); });
    auto* spanLabel = new QLabel(QStringLiteral("&Span:"), this);
    spanLabel->setBuddy(spanCombo);

    plots[0]->setObjectName(QStringLiteral("frequencyPlot"));
    plots[1]->setObjectName(QStringLiteral("dutyCyclePlot"));
    // One time axis, under the lower plot, serves both.
    plots[1]->setTimeLabelsShown(true);

    // The statistics: one row per quantity, its labels of a fixed size, so
    // that a new text repaints the label alone and lays out nothing.
    auto* statistics = new QGridLayout;
    statistics->setHorizontalSpacing(12);
    const char* const columnNames[kStatistics] = {"Current", "Minimum", "Maximum", "Mean",
                                                  "LargestStep"};
    const QString headings[kStatistics] = {QStringLiteral("Current"), QStringLiteral("Min"),
                                           QStringLiteral("Max"), QStringLiteral("Mean"),
                                           QStringLiteral("Largest Step")};
    const char* const rowNames[2] = {"frequency", "dutyCycle"};
    const QString rowHeadings[2] = {QStringLiteral("Frequency"), QStringLiteral("Duty Cycle")};
    const QSize valueSize(fontMetrics().horizontalAdvance(kWidestStatistic) + 8,
                          fontMetrics().height() + 4);
    std::array<QLabel*, kStatistics> columnHeadings{};
    for (std::size_t k = 0; k < kStatistics; ++k) {
        columnHeadings[k] = new QLabel(headings[k], this);
        statistics->addWidget(columnHeadings[k], 0, static_cast<int>(k) + 1, Qt::AlignRight);
    }
    for (std::size_t row = 0; row < 2; ++row) {
        const int gridRow = static_cast<int>(row) + 1;
        auto* rowHeading = new QLabel(rowHeadings[row], this);
        statistics->addWidget(rowHeading, gridRow, 0);
        for (std::size_t k = 0; k < kStatistics; ++k) {
            auto* label = new HeadedLabel(kNoReadingText, rowHeading, columnHeadings[k], this);
            label->setObjectName(QLatin1String(rowNames[row]) + QLatin1String(columnNames[k]) +
                                 QStringLiteral("Label"));
            label->setFixedSize(valueSize);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setTextFormat(Qt::PlainText);
            statisticLabels[row][k] = label;
            statistics->addWidget(label, gridRow, static_cast<int>(k) + 1);
        }
    }
    statistics->setColumnStretch(kStatistics + 1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(spanLabel);
    top->addWidget(spanCombo);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(plots[0], 1);
    layout->addWidget(plots[1], 1);
    layout->addLayout(statistics);
    resize(640, 560);

    readoutLabel->setObjectName(QStringLiteral("readoutLabel"));
    readoutLabel->setTextFormat(Qt::PlainText);
    readoutLabel->setFrameShape(QFrame::Box);
    readoutLabel->setMargin(3);
    readoutLabel->setAutoFillBackground(true);
    readoutLabel->setBackgroundRole(QPalette::ToolTipBase);
    readoutLabel->setForegroundRole(QPalette::ToolTipText);
    readoutLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    readoutLabel->hide();
    for (TrendPlot* plot : plots) {
        plot->setMouseTracking(true);
        plot->installEventFilter(this);
    }
    namePlots();

    // Escape closes the window as it would a dialog; the menu of the window,
    // which is the plots' menu, opens from the keyboard too.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    brenlow::openMenusFromKeyboard(this);
}

void TrendWindow::namePlots() {
    for (std::size_t row = 0; row < plots.size(); ++row) {
        plots[row]->setAccessibleName(
            QString::fromStdString(trendPlotName(kQuantities[row], shownLine, span())));
    }
}

std::chrono::milliseconds TrendWindow::span() const {
    const int index = spanCombo->currentIndex();
    return kSpans[static_cast<std::size_t>(index >= 0 ? index : kDefaultSpanIndex)];
}

void TrendWindow::setSpan(std::chrono::milliseconds visible) {
    const auto found = std::find(kSpans.begin(), kSpans.end(), visible);
    if (found != kSpans.end()) {
        spanCombo->setCurrentIndex(static_cast<int>(found - kSpans.begin()));
    }
}

void TrendWindow::showHistory(const TrendHistory& history, std::string_view decimalSeparator) {
    shownHistory = &history;
    const QString title = QString::fromStdString(trendTitle(
        shownLine, history.isEmpty() ? std::nullopt
                                     : std::optional<int32_t>(history.card(history.size() - 1))));
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
    if (decimalSeparator != separator) {
        separator.assign(decimalSeparator);
        valuesShown = false;
    }
    const std::chrono::milliseconds visible = span();
    // The plots of different lines move on different ticks: each line's
    // column boundaries lie a 24th of a column after the line before's.
    const int columns = plots[0]->columnCount();
    const std::chrono::milliseconds offset(visible.count() * shownLine /
                                           (int64_t{brenlow::kLineCount} * columns));
    if (!history.isEmpty()) {
        newestClock = wallClock();
        const std::vector<TimeGridLine>& grid = timeGridMaker.grid(
            TrendGrid{visible, columns, offset}, history.time(history.size() - 1), newestClock,
            plots[1]->timeLabelSpacing(true), plots[1]->timeLabelSpacing(false));
        for (TrendPlot* plot : plots) {
            plot->setTimeGrid(grid);
        }
    }
    for (std::size_t row = 0; row < plots.size(); ++row) {
        plots[row]->showTrend(history, shownLine, visible, offset, decimalSeparator);
        showStatistics(row, plots[row]->trace().statistics());
    }
    valuesShown = true;
    // A pointer at rest over a plot reads what has moved under it.
    if (pointedPlot != nullptr) {
        moveReadout(pointedPlot, pointedAt);
    }
}

void TrendWindow::showStatistics(std::size_t row, const SpanStatistics& statistics) {
    const std::array<std::optional<double>, kStatistics> values{
        statistics.current, statistics.minimum, statistics.maximum, statistics.mean,
        statistics.largestStep};
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (valuesShown && values[k] == shownValues[row][k]) {
            continue;
        }
        shownValues[row][k] = values[k];
        const std::string text = statisticText(values[k], kQuantities[row], separator);
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (statisticLabels[row][k]->text() != shown) {
            statisticLabels[row][k]->setText(shown);
        }
    }
}

void TrendWindow::changeSpan() {
    namePlots();
    readoutLabel->hide();
    if (shownHistory != nullptr) {
        showHistory(*shownHistory, separator);
    }
    emit spanChanged(span());
}

void TrendWindow::setWallClock(std::function<std::chrono::system_clock::time_point()> newClock) {
    wallClock = std::move(newClock);
}

void TrendWindow::showLimitBands(const LimitsModel& limits) {
    for (std::size_t k = 0; k < plots.size(); ++k) {
        plots[k]->setLimitBand(limits.band(shownLine, kQuantities[k]));
    }
}

QString TrendWindow::exportData(const QString& path) const {
    std::string text;
    if (shownHistory != nullptr && !shownHistory->isEmpty()) {
        const std::chrono::milliseconds newest = shownHistory->time(shownHistory->size() - 1);
        text = trendCsv(*shownHistory, shownLine, shownHistory->firstTickFrom(newest - span()),
                        newestClock);
    } else {
        text = trendCsv(TrendHistory(1), shownLine, 0, newestClock);
    }
    return brenlow::saveWholeFile(path, text);
}

QString TrendWindow::saveImage(const QString& path) {
    readoutLabel->hide();
    QImage image = grab(plots[0]->geometry().united(plots[1]->geometry())).toImage();
    if (shownHistory != nullptr && !shownHistory->isEmpty()) {
        const auto texts = trendImageTexts(shownLine, shownHistory->card(shownHistory->size() - 1),
                                           newestClock - span(), newestClock);
        for (const auto& [key, text] : texts) {
            image.setText(QString::fromStdString(key), QString::fromStdString(text));
        }
    }
    if (!image.save(path, "PNG")) {
        return QStringLiteral("the image could not be written");
    }
    return {};
}

QString TrendWindow::readoutText(const TrendPlot* plot, QPoint at) const {
    const auto times = plot->columnTimes(at.x());
    if (shownHistory == nullptr || shownHistory->isEmpty() || !times) {
        return {};
    }
    // The column reads at its roundest clock time up to the newest tick: on
    // a grid line, the time of its label.
    const std::chrono::milliseconds newest = shownHistory->time(shownHistory->size() - 1);
    const std::chrono::milliseconds end =
        std::min(times->second, newest + std::chrono::milliseconds(1));
    if (times->first >= end) {
        return {};
    }
    const std::chrono::system_clock::time_point readAt = roundestTime(
        clockTimeOf(times->first, newest, newestClock), clockTimeOf(end, newest, newestClock));
    const std::optional<TrendReadout> readout = trendReadoutAt(
        *shownHistory, shownLine,
        newest + std::chrono::floor<std::chrono::milliseconds>(readAt - newestClock));
    if (!readout) {
        return {};
    }
    return QString::fromStdString(trendReadoutText(readAt, readout->counts, separator));
}

void TrendWindow::moveReadout(const TrendPlot* plot, QPoint at) {
    const QString text = readoutText(plot, at);
    if (text.isEmpty()) {
        readoutLabel->hide();
        return;
    }
    readoutLabel->setText(text);
    readoutLabel->adjustSize();
    // Beside the pointer, and inside the window near its edges.
    QPoint place = plot->mapTo(this, at) + QPoint(14, 14);
    place.setX(std::min(place.x(), width() - readoutLabel->width()));
    place.setY(std::min(place.y(), height() - readoutLabel->height()));
    readoutLabel->move(place);
    readoutLabel->raise();
    readoutLabel->show();
}

bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    for (const TrendPlot* plot : plots) {
        if (watched != plot) {
            continue;
        }
        if (event->type() == QEvent::MouseMove) {
            pointedPlot = plot;
            pointedAt = static_cast<QMouseEvent*>(event)->position().toPoint();
            moveReadout(plot, pointedAt);
        } else if (event->type() == QEvent::Leave) {
            pointedPlot = nullptr;
            readoutLabel->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrendWindow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trendMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* exportDataAction = menu->addAction(QStringLiteral("&Export Data…"));
    exportDataAction->setObjectName(QStringLiteral("exportDataAction"));
    connect(exportDataAction, &QAction::triggered, this, brenlow::guarded(this, [this] {
                const QString path =
                    askSaveFileName(this, QStringLiteral("Export Data"), kTrendExportFormats);
                if (path.isEmpty()) {
                    return;
                }
                const QString error = exportData(path);
                if (!error.isEmpty()) {
                    brenlow::showErrorBox(this, QStringLiteral("Could not write \"%1\": %2.")
                                                    .arg(QDir::toNativeSeparators(path), error));
                }
            }));
    QAction* saveImageAction = menu->addAction(QStringLiteral("&Save Image…"));
    saveImageAction->setObjectName(QStringLiteral("saveImageAction"));
    connect(saveImageAction, &QAction::triggered, this, brenlow::guarded(this, [this] {
                const QString path = QFileDialog::getSaveFileName(
                    this, QStringLiteral("Save Image"), QString(), QStringLiteral("PNG (*.png)"));
                if (path.isEmpty()) {
                    return;
                }
                const QString error = saveImage(path);
                if (!error.isEmpty()) {
                    brenlow::showErrorBox(this, QStringLiteral("Could not write \"%1\": %2.")
                                                    .arg(QDir::toNativeSeparators(path), error));
                }
            }));
    menu->popup(event->globalPos());
}

} // namespace vantrel
