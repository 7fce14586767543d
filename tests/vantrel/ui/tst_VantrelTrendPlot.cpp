#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/ui/TrendPlot.h"

#include <QFont>
#include <QImage>
#include <QPaintEvent>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

using brenlow::LineCounts;
using std::chrono::milliseconds;
using vantrel::TrendHistory;
using vantrel::TrendPlot;
using vantrel::TrendQuantity;

namespace {

constexpr int kLine = 20;
constexpr milliseconds kMinute{60'000};

// Records line 20 reading `period` (duty 50 %) at `time`.
void recordPeriod(TrendHistory& history, milliseconds time, uint32_t period) {
    vantrel::TickSamples lines{};
    lines[kLine] = LineCounts{period, 1, 1, 625, 625};
    history.record(time, 0, lines);
}

// Records the rectangles of the paint events a widget receives.
class PaintedRects : public QObject {
public:
    explicit PaintedRects(QWidget* widget)
        : QObject(widget) {
        widget->installEventFilter(this);
    }
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Pixels of the frequency trace: blue well above red, unlike the white plot,
// its grey grid and black labels.
bool isFrequencyTrace(QRgb pixel) {
    return qBlue(pixel) - qRed(pixel) > 60;
}

// Where the trace's pixels lie, by row and by column.
struct TracePixels {
    std::vector<QPoint> points;
    int top = INT_MAX;
    int bottom = -1;
    int left = INT_MAX;
    int right = -1;
};

TracePixels tracePixels(const QImage& image) {
    TracePixels trace;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isFrequencyTrace(image.pixel(x, y))) {
                trace.points.emplace_back(x, y);
                trace.top = std::min(trace.top, y);
                trace.bottom = std::max(trace.bottom, y);
                trace.left = std::min(trace.left, x);
                trace.right = std::max(trace.right, x);
            }
        }
    }
    return trace;
}

// The frame's rows and columns: the only long straight runs of its colour,
// which text never draws.
QRect frameOf(const QImage& image, QRgb frameColor) {
    constexpr int kRun = 20;
    const auto hasRun = [&image, frameColor](int length, auto pixelAt) {
        int run = 0;
        for (int k = 0; k < length; ++k) {
            run = pixelAt(k) == frameColor ? run + 1 : 0;
            if (run >= kRun) {
                return true;
            }
        }
        return false;
    };
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (hasRun(image.width(), [&image, y](int x) { return image.pixel(x, y); })) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (hasRun(image.height(), [&image, x](int y) { return image.pixel(x, y); })) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Line 20 polled once every `interval` for `ticks` ticks from `interval`
// on: `before` until tick `change`, then `after`; Stop before tick
// `pauseFrom` and Start again at tick `pauseTo`.
struct PollScript {
    milliseconds interval{1000};
    int ticks = 60;
    int change = 20;
    uint32_t before = 1000;
    uint32_t after = 1250;
    int pauseFrom = 0;
    int pauseTo = 0;
};

} // namespace

Q_DECLARE_METATYPE(PollScript)
Q_DECLARE_METATYPE(TrendQuantity)

namespace {

void recordScript(TrendHistory& history, const PollScript& script) {
    for (int k = 1; k <= script.ticks; ++k) {
        if (k >= script.pauseFrom && k < script.pauseTo) {
            if (k == script.pauseFrom) {
                history.pause();
            }
            continue;
        }
        recordPeriod(history, script.interval * k,
                     k < script.change ? script.before : script.after);
    }
}

// A scripted stretch of polls of line 20 that makes a plot do all it can:
// wander a little every tick, drop out now and then, leap tenfold for a few
// ticks (the axis changes, and changes back once the leap leaves the plot),
// pause, move to another card, come late; and the window around it moves its
// time grid with every tick (and once with a step of the wall clock), resizes,
// changes its span and takes a larger font (time labels of other widths).
struct ScriptedHour {
    int ticks = 0;
    milliseconds span{0};
    milliseconds otherSpan{0};
    milliseconds offset{0};

    int leapAt() const { return ticks / 5; }
    int pauseAt() const { return 2 * ticks / 5; }
    int cardChangeAt() const { return ticks / 2; }
    int resizeAt() const { return 3 * ticks / 5; }
    int clockStepAt() const { return 7 * ticks / 10; }
    int spanChangeAt() const { return 4 * ticks / 5; }
    int fontChangeAt() const { return 9 * ticks / 10; }
    milliseconds spanAt(int tick) const { return tick < spanChangeAt() ? span : otherSpan; }
    // Around the events every tick is compared, elsewhere every 29th.
    bool compared(int tick) const {
        for (const int event :
             {0, leapAt(), leapAt() + 3, pauseAt(), pauseAt() + 20, cardChangeAt(), resizeAt(),
              clockStepAt(), spanChangeAt(), fontChangeAt()}) {
            if (tick >= event && tick < event + 60) {
                return true;
            }
        }
        return tick % 29 == 0;
    }

    void record(TrendHistory& history, int tick) const {
        if (tick == pauseAt()) {
            history.pause();
        }
        if (tick >= pauseAt() && tick < pauseAt() + 20) {
            return;
        }
        const int32_t card = tick < cardChangeAt() ? 0 : 1;
        const milliseconds late(tick % 7 == 0 ? 400 : 0);
        vantrel::TickSamples lines{};
        if (tick % 97 != 5) {
            const auto wander = static_cast<uint32_t>((tick * 37) % 50);
            const bool leap = tick >= leapAt() && tick < leapAt() + 3;
            const uint32_t period = leap ? 125 + wander / 10 : 1225 + wander;
            const auto high = static_cast<uint16_t>(600 + (tick * 13) % 50);
            lines[kLine] = LineCounts{period, 1, 1, static_cast<uint16_t>(1250 - high), high};
        }
        history.record(milliseconds(1000) * tick + late, card, lines);
    }
};

} // namespace

Q_DECLARE_METATYPE(ScriptedHour)

namespace {

// The time grid of `plot` at the newest tick of `history`, as a trend window
// places it, from a wall clock that runs with the history's but for a few
// milliseconds of jitter and, from `stepAt` on, a step of 1.3 s (the system
// clock set): lines that move other than with the trace.
std::vector<vantrel::TimeGridLine> gridAt(const TrendPlot& plot, const TrendHistory& history,
                                          milliseconds span, milliseconds offset, int tick,
                                          int stepAt) {
    const milliseconds newest = history.time(history.size() - 1);
    const std::chrono::system_clock::time_point clock{std::chrono::hours(480'000) + newest +
                                                      milliseconds(tick % 11) +
                                                      milliseconds(tick >= stepAt ? 1300 : 0)};
    return vantrel::timeGrid(vantrel::TrendGrid{span, plot.columnCount(), offset}, newest, clock,
                             plot.timeLabelSpacing(true), plot.timeLabelSpacing(false));
}

} // namespace

class tst_VantrelTrendPlot : public QObject {
    Q_OBJECT

private slots:
    void init() {
        plot = std::make_unique<TrendPlot>(TrendQuantity::Frequency, nullptr);
        plot->resize(400, 200);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
    }
    void cleanup() { plot.reset(); }

    void headingTakesTheUnitOfTheLargestValue_data() {
        QTest::addColumn<uint32_t>("period");
        QTest::addColumn<QString>("heading");
        QTest::newRow("999.992 Hz") << 125'001u << "Frequency (Hz)";
        QTest::newRow("exactly 1 kHz") << 125'000u << "Frequency (KHz)";
        QTest::newRow("992.063 kHz") << 126u << "Frequency (KHz)";
        QTest::newRow("exactly 1 MHz") << 125u << "Frequency (MHz)";
    }
    void headingTakesTheUnitOfTheLargestValue() {
        QFETCH(uint32_t, period);
        QFETCH(QString, heading);
        TrendHistory history(8);
        recordPeriod(history, milliseconds(1000), 1'000'000);
        recordPeriod(history, milliseconds(2000), period);

        plot->showTrend(history, kLine, kMinute, milliseconds(0), ",");

        QCOMPARE(plot->title(), heading);
        // The axis holds every value, in the heading's unit.
        const double unit = heading.contains(QLatin1String("MHz"))   ? 1e6
                            : heading.contains(QLatin1String("KHz")) ? 1e3
                                                                     : 1.0;
        QVERIFY(plot->axis().low <= 125.0 / unit);
        QVERIFY(plot->axis().high >= 125e6 / period / unit);
    }

    void axisLabelsUseTheDecimalSeparator() {
        TrendHistory history(8);
        recordPeriod(history, milliseconds(1000), 1250);
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ",");
        bool comma = false;
        for (const vantrel::AxisTick& tick : plot->axis().ticks) {
            QVERIFY(tick.label.find('.') == std::string::npos);
            comma = comma || tick.label.find(',') != std::string::npos;
        }
        QVERIFY(comma);
    }

    // A value on either end of the axis, and a gap in it, lie inside the
    // frame with room to spare, never on the frame's line, in whichever
    // columns they fall, the first and the last included.
    void traceStaysOffTheFrame_data() {
        QTest::addColumn<PollScript>("script");
        QTest::addColumn<bool>("gap");
        QTest::newRow("100 KHz after 125 KHz: on the lower end") << PollScript{} << false;
        QTest::newRow("125 KHz after 100 KHz: on the upper end")
            << PollScript{milliseconds(1000), 60, 20, 1250, 1000, 0, 0} << false;
        QTest::newRow("Stop and Start on the lower end")
            << PollScript{milliseconds(1000), 60, 20, 1000, 1250, 35, 45} << true;
        QTest::newRow("Start again in the newest column")
            << PollScript{milliseconds(1000), 60, 20, 1000, 1250, 50, 60} << true;
        QTest::newRow("a reading in every column, Stop and Start")
            << PollScript{milliseconds(100), 600, 200, 1000, 1250, 400, 450} << true;
    }
    void traceStaysOffTheFrame() {
        QFETCH(PollScript, script);
        QFETCH(bool, gap);
        TrendHistory history(1024);
        recordScript(history, script);
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        const QImage image = plot->grab().toImage();

        const QRgb frameColor = plot->palette().color(QPalette::Mid).rgb();
        const QRect frame = frameOf(image, frameColor);
        const TracePixels trace = tracePixels(image);
        QVERIFY(!trace.points.empty());
        QVERIFY2(trace.top > frame.top() + 1 && trace.bottom < frame.bottom() - 1,
                 qPrintable(QStringLiteral("trace rows %1-%2, frame rows %3-%4")
                                .arg(trace.top)
                                .arg(trace.bottom)
                                .arg(frame.top())
                                .arg(frame.bottom())));
        QVERIFY2(trace.left > frame.left() && trace.right < frame.right(),
                 qPrintable(QStringLiteral("trace columns %1-%2, frame columns %3-%4")
                                .arg(trace.left)
                                .arg(trace.right)
                                .arg(frame.left())
                                .arg(frame.right())));
        if (gap) {
            // The newest level breaks where the reading stopped, and the
            // plot, not the frame, shows between its pieces.
            const int y =
                std::find_if(trace.points.rbegin(), trace.points.rend(), [&trace](QPoint p) {
                    return p.x() == trace.right;
                })->y();
            const auto level = std::find_if(trace.points.begin(), trace.points.end(),
                                            [y](QPoint p) { return p.y() == y; });
            int between = 0;
            for (int x = level->x(); x <= trace.right; ++x) {
                const QRgb pixel = image.pixel(x, y);
                between += !isFrequencyTrace(pixel) && pixel != frameColor ? 1 : 0;
            }
            QVERIFY(between > 0);
        }
    }

    // A reading holds until the next poll: at every span the trace keeps
    // each level up to the next reading and steps there, never a slope.
    void readingsHoldUntilTheNextPoll_data() {
        QTest::addColumn<int>("spanSeconds");
        QTest::newRow("1 min: readings columns apart") << 60;
        QTest::newRow("10 min: about two readings a column") << 600;
        QTest::newRow("1 h: about ten readings a column") << 3600;
    }
    void readingsHoldUntilTheNextPoll() {
        QFETCH(int, spanSeconds);
        TrendHistory history(3700);
        // 100 KHz for the first half of the span, then 125 KHz.
        recordScript(history, PollScript{milliseconds(1000), spanSeconds, spanSeconds / 2, 1250,
                                         1000, 0, 0});
        plot->showTrend(history, kLine, milliseconds(1000) * spanSeconds, milliseconds(0), ".");
        const QImage image = plot->grab().toImage();

        const TracePixels trace = tracePixels(image);
        QVERIFY(!trace.points.empty());
        // One row at each end: the two levels.
        std::vector<int> levels;
        for (const QPoint p : trace.points) {
            if (p.x() == trace.left || p.x() == trace.right) {
                levels.push_back(p.y());
            }
        }
        QCOMPARE(*std::min_element(levels.begin(), levels.end()), trace.top);
        QCOMPARE(*std::max_element(levels.begin(), levels.end()), trace.bottom);
        std::vector<int> rowsInColumn(static_cast<std::size_t>(image.width()));
        std::vector<bool> offTheLevels(static_cast<std::size_t>(image.width()));
        for (const QPoint p : trace.points) {
            ++rowsInColumn[static_cast<std::size_t>(p.x())];
            if (p.y() != trace.top && p.y() != trace.bottom) {
                offTheLevels[static_cast<std::size_t>(p.x())] = true;
            }
        }
        // Every pixel lies on a level but those of the one step, which
        // joins the two levels in one column.
        QCOMPARE(std::count(offTheLevels.begin(), offTheLevels.end(), true), std::ptrdiff_t{1});
        const auto step = std::find(offTheLevels.begin(), offTheLevels.end(), true);
        QCOMPARE(rowsInColumn[static_cast<std::size_t>(step - offTheLevels.begin())],
                 trace.bottom - trace.top + 1);
        for (int x = trace.left; x <= trace.right; ++x) {
            QVERIFY2(rowsInColumn[static_cast<std::size_t>(x)] > 0, qPrintable(QString::number(x)));
        }
    }

    // Ticks draw into the picture kept from the last one, shifting it when
    // the plot moves: at every tick compared it is the picture a new plot
    // draws whole from the same history, pixel for pixel.
    void keptPictureIsTheWholeDrawing_data() {
        QTest::addColumn<TrendQuantity>("quantity");
        QTest::addColumn<ScriptedHour>("script");
        QTest::newRow("frequency, 1 min: columns a tick")
            << TrendQuantity::Frequency
            << ScriptedHour{400, kMinute, 10 * kMinute, milliseconds(0)};
        QTest::newRow("duty cycle, 10 min: about a column a tick")
            << TrendQuantity::DutyCycle
            << ScriptedHour{1500, 10 * kMinute, 60 * kMinute, milliseconds(333)};
        QTest::newRow("frequency, 1 h: ticks a column, the ring full")
            << TrendQuantity::Frequency
            << ScriptedHour{5000, 60 * kMinute, kMinute, milliseconds(4321)};
    }
    void keptPictureIsTheWholeDrawing() {
        QFETCH(TrendQuantity, quantity);
        QFETCH(ScriptedHour, script);
        TrendHistory history(TrendHistory::kDefaultTicks);
        // Shown: a hidden widget is told its size again at every grab, which
        // would draw its picture afresh.
        TrendPlot kept(quantity, nullptr);
        kept.setTimeLabelsShown(true);
        kept.resize(420, 180);
        kept.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kept));
        int compared = 0;
        for (int tick = 0; tick < script.ticks; ++tick) {
            script.record(history, tick);
            if (tick == script.resizeAt()) {
                kept.resize(397, 203);
            }
            if (tick == script.fontChangeAt()) {
                QFont larger;
                larger.setPixelSize(17);
                kept.setFont(larger);
            }
            const std::vector<vantrel::TimeGridLine> grid = gridAt(
                kept, history, script.spanAt(tick), script.offset, tick, script.clockStepAt());
            kept.setTimeGrid(grid);
            kept.showTrend(history, kLine, script.spanAt(tick), script.offset, ".");
            if (!script.compared(tick)) {
                continue;
            }
            TrendPlot whole(quantity, nullptr);
            whole.setFont(kept.font());
            whole.resize(kept.size());
            whole.setTimeLabelsShown(true);
            whole.setTimeGrid(grid);
            whole.showTrend(history, kLine, script.spanAt(tick), script.offset, ".");
            const QImage keptImage = kept.grab().toImage();
            const QImage wholeImage = whole.grab().toImage();
            QVERIFY2(keptImage == wholeImage, qPrintable(QStringLiteral("tick %1").arg(tick)));
            ++compared;
        }
        QVERIFY(compared > script.ticks / 10);
    }

    void dutyCyclePlotHeading() {
        TrendPlot duty(TrendQuantity::DutyCycle, nullptr);
        QCOMPARE(duty.title(), QStringLiteral("Duty Cycle (%)"));
    }

    // A steady line with one "- -" tick: a break in a flat line, never a
    // stroke down to zero and back.
    void dropoutIsAGapNotAZero() {
        TrendHistory history(128);
        for (int s = 1; s <= 60; ++s) {
            recordPeriod(history, milliseconds(1000 * s), s == 30 ? 0 : 1250);
        }
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        const QImage image = plot->grab().toImage();

        std::vector<int> traceRows;
        std::vector<bool> traceInColumn(static_cast<std::size_t>(image.width()));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isFrequencyTrace(image.pixel(x, y))) {
                    traceRows.push_back(y);
                    traceInColumn[static_cast<std::size_t>(x)] = true;
                }
            }
        }
        QVERIFY(!traceRows.empty());
        // One row: the line never leaves 100 kHz.
        QCOMPARE(*std::min_element(traceRows.begin(), traceRows.end()),
                 *std::max_element(traceRows.begin(), traceRows.end()));
        // And it breaks: columns without the line between two with it.
        const auto first = std::find(traceInColumn.begin(), traceInColumn.end(), true);
        const auto last = std::find(traceInColumn.rbegin(), traceInColumn.rend(), true).base();
        QVERIFY(std::find(first, last, false) != last);
    }

    // A tick that stays in the newest column repaints a few columns at the
    // right edge; a tick that moves the plot repaints the plot area.
    void newTickRepaintsTheNewestColumnsOnly() {
        TrendHistory history(128);
        // A minute over about 380 columns: six columns a second.
        for (int s = 1; s <= 60; ++s) {
            recordPeriod(history, milliseconds(1000 * s), 1250);
        }
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        QCoreApplication::processEvents();
        PaintedRects painted(plot.get());

        // 60.1 s: the same column as 60 s.
        recordPeriod(history, milliseconds(60'100), 1250);
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        QCoreApplication::processEvents();
        QCOMPARE(painted.rects.size(), std::size_t{1});
        QVERIFY2(painted.rects[0].width() <= 8,
                 qPrintable(QString::number(painted.rects[0].width())));
        QVERIFY(painted.rects[0].right() >= plot->width() - 20);

        painted.rects.clear();
        recordPeriod(history, milliseconds(61'000), 1250);
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        QCoreApplication::processEvents();
        QCOMPARE(painted.rects.size(), std::size_t{1});
        QVERIFY(painted.rects[0].width() > plot->width() / 2);
    }

    void nothingNewPaintsNothing() {
        TrendHistory history(8);
        recordPeriod(history, milliseconds(1000), 1250);
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        QCoreApplication::processEvents();
        PaintedRects painted(plot.get());
        plot->showTrend(history, kLine, kMinute, milliseconds(0), ".");
        QCoreApplication::processEvents();
        QVERIFY(painted.rects.empty());
    }

private:
    std::unique_ptr<TrendPlot> plot;
};

QTEST_MAIN(tst_VantrelTrendPlot)
#include "tst_VantrelTrendPlot.moc"
