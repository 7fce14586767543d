// One quantity of a trend window: the line's trace over the visible span
// against a value axis, gaps left open, dropouts and card changes marked.
// Drawn by hand rather than with Qt Charts: a tick changes the newest column
// or two, and only those are repainted, which keeps 24 open windows on the
// hour's span within a few milliseconds a tick.
#pragma once

#include "TrendScale.h"
#include "TrendStatistics.h"
#include "TrendTrace.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <string>
#include <string_view>

namespace vantrel {

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    TrendPlot(TrendQuantity plotted, QWidget* parent);

    // The pixel columns of the plot area: the grid of the traces to show.
    int columnCount() const;

    // Shows `newTrace` (of columnCount() columns), frequencies in the unit of
    // its largest value. Repaints the columns that changed, or the whole plot
    // when it moved in time or its axis changed.
    void setTrace(TrendTrace newTrace, std::string_view decimalSep);

    // Labels under the plot, spread evenly from its left edge to its right;
    // none leaves the time axis to another plot.
    void setTimeLabels(const QStringList& labels);

    const TrendTrace& trace() const { return shownTrace; }
    const AxisScale& axis() const { return valueAxis; }
    // The heading over the axis: "Frequency (KHz)", "Duty Cycle (%)".
    const QString& title() const { return heading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    // The frame, grid, axis labels and heading, drawn once per axis or size.
    void paintBackground();
    int yOf(double value) const;
    void repaintChangedColumns(const TrendTrace& before);

    TrendQuantity quantity;
    TrendTrace shownTrace;
    AxisScale valueAxis;
    // Values are divided by this before they are placed on the axis.
    double unitSize = 1.0;
    QString heading;
    QStringList timeLabels;
    std::string separator;
    QRect area;
    QPixmap background;
};

} // namespace vantrel
