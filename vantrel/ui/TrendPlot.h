// One quantity of a trend window: the line's trace over the visible span
// against a value axis, gaps left open, dropouts and card changes marked.
// Drawn by hand rather than with Qt Charts, into a picture kept between
// ticks: a tick draws the newest column or two, and when the plot moves in
// time its picture and its time labels are shifted and only what the shift
// cannot carry over is drawn again (the new columns, a grid line or a label
// that moved otherwise, the left edge), which keeps 24 open windows on the
// hour's span near a bare strip chart. The time grid's lines lie on whole
// clock steps and move with the trace.
#pragma once

#include "vantrel/logic/LimitBand.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/logic/TrendStatistics.h"
#include "vantrel/logic/TrendTrace.h"
#include "vantrel/ui/PlotColours.h"

#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // The time grid (see timeGrid in TrendScale.h), drawn from the next
    // showTrend on in the columns holding its lines' times; lines outside the
    // plot are left out.
    void setTimeGrid(const std::vector<TimeGridLine>& lines);
    const std::vector<TimeGridLine>& timeGrid() const { return gridLines; }
    // Labels under the plot at its grid lines; without them (the default)
    // the plot leaves the time axis to another.
    void setTimeLabelsShown(bool shown);
    // The columns a time label needs from the line before: its width and
    // four digits' room, with seconds or without.
    int timeLabelSpacing(bool withSeconds) const;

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
    // The times on the history's clock of the column at `x`, from its first
    // millisecond up to the next column's (the frame's columns count as the
    // column beside them); none outside the plot area.
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>>
    columnTimes(int x) const;
    // The x of the column holding `time` on the history's clock; none
    // outside the plot.
    std::optional<int> xOfTime(std::chrono::milliseconds time) const;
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
    // A new palette recolours the plot, a new font lays it out again.
    void changeEvent(QEvent* event) override;

private:
    // Takes the axis for the values shown; true when it changed.
    bool fitAxis(std::string_view decimalSep);
    void layOut();
    // The frame, the value axis with its grid and labels, and the heading,
    // drawn once per axis, size or palette; the time grid, the trace and the
    // time labels are then drawn afresh over them.
    void paintBackground();
    // The limit band and its bounds, over the plot's base and under its grid.
    void paintLimitBand(QPainter& painter) const;
    int yOf(double value) const;
    // A time label: the x it is centred on and its text.
    struct TimeLabel {
        int x = 0;
        std::string text;

        bool operator==(const TimeLabel&) const = default;
    };
    // A time label as the picture draws it: its text, where that begins and
    // how wide it is, and the columns of the label strip it may colour.
    struct PlacedLabel {
        QString text;
        int left = 0;
        int width = 0;
        QRect ink;
    };

    // The columns of the trace holding the grid lines' times, in order, and
    // the lines' labels with the x each is centred on (none when labels are
    // not shown), worked out into the vectors given.
    void placeTimeGrid(std::vector<int>& columns, std::vector<TimeLabel>& labels) const;
    // The labels shown placed in the plot's width, each as wide as its text
    // (the width of a text placed before taken again), its ink reaching
    // labelInkRoom beyond.
    std::vector<PlacedLabel> placeTimeLabels() const;
    // Under the plot area, where the time labels go.
    QRect labelStrip() const;
    // The part of the label strip that moves with the trace: right of the
    // value axis's labels, where the background is one colour.
    QRect movingStrip() const;
    // What of the label strip must be drawn again once its moving part was
    // shifted `moved` columns to the left (none: not shifted) from showing
    // `before`: what holds a label that did not move with it, or held one,
    // and the columns shifted in.
    QRegion labelsToRedraw(const std::vector<PlacedLabel>& before, int moved) const;
    // Draws columns first to last of the trace, their grid lines included,
    // over the background.
    void drawColumns(QPainter& painter, int first, int last) const;
    // Draws the columns that changed and the reading they join to; returns
    // the first column drawn.
    int drawChanged(QPainter& painter, int first, int last) const;
    // Draws what shifting the picture `moved` columns to the left did not
    // carry over: the new columns and the left edge up to the first reading,
    // which no longer joins one before it.
    void drawAfterMove(QPainter& painter, int moved) const;
    // The background and the labels inside `redrawn` of the label strip.
    void drawTimeLabels(QPainter& painter, const QRegion& redrawn) const;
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
    PlotColours colours;
    std::vector<TimeGridLine> gridLines;
    bool labelsShown = false;
    // timeLabelSpacing's, measured as the plot is laid out in its font.
    int spacingWithSeconds = 0;
    int spacingWithoutSeconds = 0;
    // Columns beside a label's width that its text may still colour.
    int labelInkRoom = 0;
    // The grid the trace was last brought to, which maps its columns to
    // times.
    TrendGrid shownGrid;
    // What the picture shows of the time axis: the columns of its grid lines
    // and its labels.
    std::vector<int> gridColumns;
    std::vector<TimeLabel> shownLabels;
    std::vector<PlacedLabel> placedLabels;
    // What each tick works the grid lines' columns and the labels out in,
    // kept from tick to tick so that a tick allocates none.
    std::vector<int> nextGridColumns;
    std::vector<TimeLabel> nextLabels;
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
