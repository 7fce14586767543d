#include "vantrel/ui/TrendWindow.h"

#include "card/CardRegisters.h"
#include "card/ReadingTexts.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/ui/TrendPlot.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

// The labels under the time axis of each span, from its left edge to now.
QStringList timeLabels(int spanIndex) {
    switch (spanIndex) {
    case 0:
        return {QStringLiteral("-60 s"), QStringLiteral("-45 s"), QStringLiteral("-30 s"),
                QStringLiteral("-15 s"), QStringLiteral("now")};
    case 1:
        return {QStringLiteral("-10 min"), QStringLiteral("-8 min"), QStringLiteral("-6 min"),
                QStringLiteral("-4 min"),  QStringLiteral("-2 min"), QStringLiteral("now")};
    default:
        return {QStringLiteral("-60 min"), QStringLiteral("-45 min"), QStringLiteral("-30 min"),
                QStringLiteral("-15 min"), QStringLiteral("now")};
    }
}

// The widest text a statistic can take ("- -", "100.00%", "999.999 KHz").
const QString kWidestStatistic = QStringLiteral("999.999 KHz");

} // namespace

TrendWindow::TrendWindow(int lineNumber, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , shownLine(lineNumber)
    , spanCombo(new QComboBox(this))
    , plots{new TrendPlot(TrendQuantity::Frequency, this),
            new TrendPlot(TrendQuantity::DutyCycle, this)} {
    setObjectName(QStringLiteral("trendWindow%1").arg(lineNumber));
    setWindowTitle(QString::fromStdString(trendTitle(lineNumber, std::nullopt)));

    spanCombo->setObjectName(QStringLiteral("spanCombo"));
    spanCombo->setAccessibleName(QStringLiteral("Visible span"));
    spanCombo->addItems({QStringLiteral("1 min"), QStringLiteral("10 min"), QStringLiteral("1 h")});
    spanCombo->setCurrentIndex(kDefaultSpanIndex);
    connect(spanCombo, &QComboBox::currentIndexChanged, this, [this] { changeSpan(); });
    auto* spanLabel = new QLabel(QStringLiteral("Span:"), this);
    spanLabel->setBuddy(spanCombo);

    plots[0]->setObjectName(QStringLiteral("frequencyPlot"));
    plots[1]->setObjectName(QStringLiteral("dutyCyclePlot"));
    // One time axis, under the lower plot, serves both.
    plots[0]->setTimeGrid(static_cast<int>(timeLabels(kDefaultSpanIndex).size()));
    plots[1]->setTimeLabels(timeLabels(kDefaultSpanIndex));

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
    for (int k = 0; k < kStatistics; ++k) {
        statistics->addWidget(new QLabel(headings[k], this), 0, k + 1, Qt::AlignRight);
    }
    for (std::size_t row = 0; row < 2; ++row) {
        const int gridRow = static_cast<int>(row) + 1;
        statistics->addWidget(new QLabel(rowHeadings[row], this), gridRow, 0);
        for (std::size_t k = 0; k < kStatistics; ++k) {
            auto* label = new QLabel(QStringLiteral("- -"), this);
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
    for (std::size_t row = 0; row < plots.size(); ++row) {
        plots[row]->showTrend(history, shownLine, visible, offset, decimalSeparator);
        showStatistics(row, plots[row]->trace().statistics());
    }
    valuesShown = true;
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
    const QStringList labels = timeLabels(spanCombo->currentIndex());
    plots[0]->setTimeGrid(static_cast<int>(labels.size()));
    plots[1]->setTimeLabels(labels);
    if (shownHistory != nullptr) {
        showHistory(*shownHistory, separator);
    }
    emit spanChanged(span());
}

} // namespace vantrel
