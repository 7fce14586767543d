// One quantity of a trend window: the line's trace over the visible span
// against a value axis, gaps left open, dropouts and card changes marked.
// Drawn by hand rather than with Qt Charts: a tick changes the newest column
// or two, and only those are repainted, which keeps 24 open windows on the
// hour's span within a few milliseconds a tick.
#pragma once

#include "vantrel/logic/TrendScale.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTrace.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    TrendPlot(TrendQuantity plotted, QWidget* parent);

    // Shows `line` of `history` over the last `span`, one pixel column per
    // column of the grid, the column boundaries at `offset` (plots with
    // different offsets move on different ticks), frequencies in the unit of
    // the largest value shown. Repaints the columns that changed, or the
    // whole plot when it moved in time or its axis changed.
    void showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                   std::chrono::milliseconds offset, std::string_view decimalSep);

    // Vertical lines of the time grid at `places` places spread evenly from
    // the plot's left edge to its right, both edges included.
    void setTimeGrid(int places);
    // Labels under the plot at the places of its time grid, which they set;
    // none leaves the time axis to another plot.
    void setTimeLabels(const QStringList& labels);

    // One column per pixel of the plot's width inside its frame.
    int columnCount() const;

    const TrendTrace& trace() const { return shownTrace; }
    const AxisScale& axis() const { return valueAxis; }
    // Where the trace is drawn: its left column is the span's start, its
    // right column the newest tick.
    QRect plotArea() const { return area; }
    // The heading over the axis: "Frequency (KHz)", "Duty Cycle (%)".
    const QString& title() const { return heading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the axis for the values shown; true when it changed.
    bool fitAxis(std::string_view decimalSep);
    void layOut();
    // The frame, grid, axis labels and heading, drawn once per axis or size.
    void paintBackground();
    int yOf(double value) const;
    void repaintColumns(int first, int last);

    TrendQuantity quantity;
    TrendTrace shownTrace;
    AxisScale valueAxis;
    // What valueAxis was made from: remade only when one of these changes,
    // which on most ticks none does.
    std::optional<double> axisLowest;
    std::optional<double> axisHighest;
    int axisSteps = 0;
    std::string separator;
    // Values are divided by this before they are placed on the axis.
    double unitSize = 1.0;
    QString heading;
    int timePlaces = 0;
    QStringList timeLabels;
    // The framed rectangle, and inside it the columns and rows that values
    // are drawn on: never the frame, so that a reading on an end of the axis
    // and a gap in it stay visible.
    QRect area;
    QRect traceArea;
    QPixmap background;
};

} // namespace vantrel
