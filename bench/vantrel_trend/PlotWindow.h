// A trend window as the hand-drawn benchmarks hold one: the two TrendPlots of
// one line with their statistics labels, without the rest of TrendWindow.
#pragma once

#include "bench/vantrel_trend/TrendFeed.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTexts.h"
#include "vantrel/ui/TrendPlot.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

// A statistics label as a trend window makes it: of a fixed size, so that a
// new text repaints the label alone and lays out nothing.
inline QLabel* statisticLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(label->fontMetrics().horizontalAdvance(QStringLiteral("999.999 KHz")) + 8,
                        label->fontMetrics().height() + 4);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The two plots and the statistics of one line, as a trend window holds them.
struct PlotWindow : QWidget {
    int line;
    std::chrono::milliseconds offset;
    std::array<vantrel::TrendPlot*, 2> plots;
    std::array<std::array<QLabel*, 5>, 2> statistics{};
    // The values the labels show: a label is set only when its value changed.
    std::array<std::array<std::optional<double>, 5>, 2> shown{};
    vantrel::TimeGridMaker timeGridMaker;

    PlotWindow(int lineNumber, std::chrono::milliseconds gridOffset)
        : line(lineNumber)
        , offset(gridOffset)
        , plots{new vantrel::TrendPlot(vantrel::TrendQuantity::Frequency, this),
                new vantrel::TrendPlot(vantrel::TrendQuantity::DutyCycle, this)} {
        auto* layout = new QVBoxLayout(this);
        for (std::size_t q = 0; q < 2; ++q) {
            layout->addWidget(plots[q]);
            auto* row = new QHBoxLayout;
            for (QLabel*& label : statistics[q]) {
                label = statisticLabel(this);
                row->addWidget(label);
            }
            layout->addLayout(row);
        }
        plots[1]->setTimeLabelsShown(true);
        resize(640, 520);
    }

    void showTick(const vantrel::TrendHistory& history) {
        // The time grid as a trend window places it, its clock a fixed
        // distance from the history's.
        if (!history.isEmpty()) {
            const std::chrono::milliseconds newest = history.time(history.size() - 1);
            const std::vector<vantrel::TimeGridLine>& grid = timeGridMaker.grid(
                vantrel::TrendGrid{kHour, plots[0]->columnCount(), offset}, newest,
                std::chrono::system_clock::time_point(std::chrono::hours(480'000) + newest),
                plots[1]->timeLabelSpacing(true), plots[1]->timeLabelSpacing(false));
            for (vantrel::TrendPlot* plot : plots) {
                plot->setTimeGrid(grid);
            }
        }
        for (std::size_t q = 0; q < 2; ++q) {
            plots[q]->showTrend(history, line, kHour, offset, ".");
            const vantrel::SpanStatistics stats = plots[q]->trace().statistics();
            const std::array values{stats.current, stats.minimum, stats.maximum, stats.mean,
                                    stats.largestStep};
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (values[k] == shown[q][k]) {
                    continue;
                }
                shown[q][k] = values[k];
                const QString text =
                    QString::fromStdString(statisticText(values[k], kQuantities[q], "."));
                if (statistics[q][k]->text() != text) {
                    statistics[q][k]->setText(text);
                }
            }
        }
    }
};
