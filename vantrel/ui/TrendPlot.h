// One quantity of a trend window: the line's trace over the visible span
// against a value axis, gaps left open, dropouts and card changes marked.
// Drawn by hand rather than with Qt Charts, into a picture kept between
// ticks: a tick draws the newest column or two, and when the plot moves in
// time its picture is shifted and only what the shift cannot carry over is
// drawn again (the new columns, the time grid's lines, the left edge), which
// keeps 24 open windows on the hour's span near a bare strip chart.
#pragma once

#include "vantrel/logic/LimitBand.h"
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

class QPainter;

namespace vantrel {

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    TrendPlot(TrendQuantity plotted, QWidget* parent);

    // Shows `line` of `history` over the last `span`, one pixel column per
    // column of the grid, the column boundaries at `offset` (plots with
    // different offsets move on different ticks), frequencies in the unit of
    // the largest value shown. Draws the columns that changed, shifting the
    // picture when the plot moved in time, or the whole plot when its axis,
    // time grid or size changed.
    void showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                   std::chrono::milliseconds offset, std::string_view decimalSep);

    // Vertical lines of the time grid at `places` places spread evenly from
    // the plot's left edge to its right, both edges included.
    void setTimeGrid(int places);
    // Labels under the plot at the places of its time grid, which they set;
    // none leaves the time axis to another plot.
    void setTimeLabels(const QStringList& labels);

    // The values the trace must keep, drawn as a band behind it, which the
    // value axis then holds too; none draws none.
    void setLimitBand(const std::optional<LimitBand>& band);
    const std::optional<LimitBand>& limitBand() const { return shownBand; }

    // One column per pixel of the plot's width inside its frame.
    int columnCount() const;

    const TrendTrace& trace() const { return shownTrace; }
    const AxisScale& axis() const { return valueAxis; }
    // Where the trace is drawn: its left column is the span's start, its
    // right column the newest tick.
    QRect plotArea() const { return area; }
    // The heading over the axis: "Frequency (KHz)", "Duty Cycle (%)".
    const QString& title() const { return heading; }
    // The span's readings as assistive technology reads them (see
    // trendReadingText): the plot's accessible text. Its accessible name,
    // which tells the line and the span, is its window's to set.
    QString readingText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The picture, and the style's focus frame over it while the plot has
    // the focus (QWidget repaints a focusable widget as it gains and loses
    // it).
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tells assistive technology that the description, the readings, is new.
    void focusInEvent(QFocusEvent* event) override;

private:
    // Takes the axis for the values shown; true when it changed.
    bool fitAxis(std::string_view decimalSep);
    void layOut();
    // The frame, grid, axis labels and heading, drawn once per axis or size;
    // the trace is then drawn afresh over them.
    void paintBackground();
    // The limit band and its bounds, over the plot's base and under its grid.
    void paintLimitBand(QPainter& painter) const;
    int yOf(double value) const;
    // Draws columns first to last of the trace, over the background.
    void drawColumns(QPainter& painter, int first, int last) const;
    // Draws the columns that changed and the reading they join to; returns
    // the first column drawn.
    int drawChanged(QPainter& painter, int first, int last) const;
    // Draws what shifting the picture `moved` columns to the left did not
    // carry over: the new columns, the time grid's lines where they were and
    // are, and the left edge up to the first reading, which no longer joins
    // one before it.
    void drawAfterMove(QPainter& painter, int moved) const;
    void drawPicture();

    TrendQuantity quantity;
    TrendTrace shownTrace;
    AxisScale valueAxis;
    // What valueAxis was made from: remade only when one of these changes,
    // which on most ticks none does.
    std::optional<double> axisLowest;
    std::optional<double> axisHighest;
    int axisSteps = 0;
    std::string separator;
    // The separator of the last trend shown, which the axis may not have
    // been made with yet.
    std::string readingSeparator = ".";
    // Values are divided by this before they are placed on the axis.
    double unitSize = 1.0;
    QString heading;
    std::optional<LimitBand> shownBand;
    int timePlaces = 0;
    QStringList timeLabels;
    // The framed rectangle, and inside it the columns and rows that values
    // are drawn on: never the frame, so that a reading on an end of the axis
    // and a gap in it stay visible.
    QRect area;
    QRect traceArea;
    QPixmap background;
    // The background with the trace over it: what the plot shows.
    QPixmap picture;
    // The trace is to be drawn afresh over the whole picture.
    bool pictureStale = true;
};

} // namespace vantrel
