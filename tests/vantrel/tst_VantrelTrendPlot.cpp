#include "vantrel/logic/TrendHistory.h"
#include "vantrel/ui/TrendPlot.h"

#include <QImage>
#include <QPaintEvent>
#include <QtTest>

#include <chrono>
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
