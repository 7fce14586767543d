// The trend of one line: its frequency and duty cycle over the visible span
// (1 min, 10 min or 1 h) on a shared time axis, and for that span the current
// value, minimum, maximum, mean and largest step of each.
#pragma once

#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/logic/TrendStatistics.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QLabel;

namespace vantrel {

class LimitsModel;
class TrendPlot;

class TrendWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own, owned by `parent`; titled "Bit 20 (Port C4) Trend"
    // until it shows a history, then after the card as well. Escape closes
    // it.
    TrendWindow(int lineNumber, QWidget* parent);

    int line() const { return shownLine; }
    std::chrono::milliseconds span() const;
    // Shows `visible`, one of kSpans; any other span changes nothing.
    void setSpan(std::chrono::milliseconds visible);

    // Shows the newest span of `history`, which must outlive the window (a
    // change of span reads it again), titled after the card of its newest
    // tick. Labels whose text is unchanged are left alone; the plots repaint
    // only the columns that changed.
    void showHistory(const TrendHistory& history, std::string_view decimalSeparator);

    // Draws the band that `limits` set on the line's frequency and duty
    // cycle behind each plot, or none.
    void showLimitBands(const LimitsModel& limits);

    // The clock the newest tick's time is taken from (UTC): the time axis, the
    // readout and the exported rows count back from it. By default the system
    // clock; tests set a fixed one.
    void setWallClock(std::function<std::chrono::system_clock::time_point()> newClock);

    // Writes the span's samples as CSV (UTC time, card, line, raw counts and
    // values) to `path`; returns why not when it could not, else nothing.
    QString exportData(const QString& path) const;
    // Writes both plots as shown as a PNG image to `path`, with the line,
    // card and span's times as its text chunks (trendImageTexts); returns
    // why not when it could not, else nothing.
    QString saveImage(const QString& path);
    // The readout at point `at` of `plot`: the clock time its column reads
    // at, the roundest there (on a grid line the time of its label), and both
    // values of the sample nearest that time, "- -" in a gap; nothing
    // outside the data.
    QString readoutText(const TrendPlot* plot, QPoint at) const;

    // The spans offered, in the order of the span list.
    static constexpr std::array<std::chrono::milliseconds, 3> kSpans{
        std::chrono::minutes(1), std::chrono::minutes(10), std::chrono::hours(1)};
    static constexpr int kDefaultSpanIndex = 1;

protected:
    // "Export Data..." and "Save Image...", from the mouse anywhere in the
    // window or from the keyboard (Shift+F10, the Menu key) on a plot or the
    // span list.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The readout follows the pointer over either plot, and the plot under
    // a pointer at rest.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The span list was set to another span.
    void spanChanged(std::chrono::milliseconds visible);

private:
    // The quantities in the order of the plots and statistics rows.
    static constexpr std::array<TrendQuantity, 2> kQuantities{TrendQuantity::Frequency,
                                                              TrendQuantity::DutyCycle};
    static constexpr int kStatistics = 5;

    void changeSpan();
    // The plots' accessible names tell the line and the span shown.
    void namePlots();
    void moveReadout(const TrendPlot* plot, QPoint at);
    void showStatistics(std::size_t row, const SpanStatistics& statistics);

    int shownLine;
    QComboBox* spanCombo;
    std::array<TrendPlot*, 2> plots;
    std::array<std::array<QLabel*, kStatistics>, 2> statisticLabels{};
    // The values the labels show: a label is set only when its value changed.
    std::array<std::array<std::optional<double>, kStatistics>, 2> shownValues{};
    bool valuesShown = false;
    const TrendHistory* shownHistory = nullptr;
    std::string separator;
    std::function<std::chrono::system_clock::time_point()> wallClock;
    // The clock time of the newest tick shown.
    std::chrono::system_clock::time_point newestClock;
    TimeGridMaker timeGridMaker;
    QLabel* readoutLabel;
    // The plot under the pointer, if any, and where the pointer is on it.
    const TrendPlot* pointedPlot = nullptr;
    QPoint pointedAt;
};

} // namespace vantrel
