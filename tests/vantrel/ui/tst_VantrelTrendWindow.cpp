// A trend window's record: the readout under the pointer, the clock-time
// axis, Export Data and Save Image, and the menu that offers them.
#include "core/Version.h"
#include "support/LocalZone.h"
#include "support/SaveDialogTyper.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/ui/PlotColours.h"
#include "vantrel/ui/TrendPlot.h"
#include "vantrel/ui/TrendWindow.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

using std::chrono::milliseconds;
using vantrel::TrendHistory;
using vantrel::TrendPlot;
using vantrel::TrendWindow;

namespace {

constexpr int kLine = 20;
// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

// One minute of ticks a second: 1 MHz on card 0 until a Stop at 20 s, on
// again from 40 s, card 1 with no signal from 50 s to the newest tick at 59 s.
void fillHistory(TrendHistory& history) {
    for (int64_t second = 0; second < 60; ++second) {
        if (second >= 20 && second < 40) {
            continue;
        }
        if (second == 40) {
            history.pause();
        }
        vantrel::TickSamples lines{};
        lines[kLine] = second < 50 ? brenlow::LineCounts{125, 10, 200, 1, 1}
                                   : brenlow::LineCounts{0, 10, 200, 0, 0};
        history.record(milliseconds(second * 1000), second < 50 ? 0 : 1, lines);
    }
}

// A line polled once a second as the poll timer does it, over `seconds`
// seconds: each tick `phase` after a whole second of the history's clock,
// every seventh 400 ms late, every 97th reading "- -".
void pollLine(TrendHistory& history, int seconds, milliseconds phase) {
    for (int tick = 1; tick <= seconds; ++tick) {
        vantrel::TickSamples lines{};
        if (tick % 97 != 5) {
            lines[kLine] =
                brenlow::LineCounts{static_cast<uint32_t>(1225 + tick % 50), 10, 200, 600, 650};
        }
        history.record(milliseconds(1000) * tick + phase + milliseconds(tick % 7 == 0 ? 400 : 0), 0,
                       lines);
    }
}

struct AxisScript {
    int spanIndex = 0;
    // The phase of the ticks on the history's clock, and the wall clock of
    // the newest: neither on a whole second.
    milliseconds phase{0};
    std::chrono::nanoseconds clockAfterNoon{0};
    const char* zone = "UTC";
};

} // namespace

Q_DECLARE_METATYPE(AxisScript)

class tst_VantrelTrendWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Clock times in a fixed zone, whatever the machine's.
        qputenv("TZ", "UTC");
        tzset();
    }
    void init() {
        history = std::make_unique<TrendHistory>(120);
        fillHistory(*history);
        window = std::make_unique<TrendWindow>(kLine, nullptr);
        window->setWallClock([] { return kNoon; });
        // The one-minute span.
        window->findChild<QComboBox*>(QStringLiteral("spanCombo"))->setCurrentIndex(0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->showHistory(*history, ".");
        plot = window->findChild<TrendPlot*>(QStringLiteral("dutyCyclePlot"));
    }
    void cleanup() { window.reset(); }

    // x of the column holding the time `second` s of the history's clock.
    int xOf(double second) const {
        const std::optional<int> x =
            plot->xOfTime(milliseconds(static_cast<int64_t>(std::lround(second * 1000))));
        return x ? *x : -1;
    }

    void readoutAtAPoint_data() {
        QTest::addColumn<double>("second");
        QTest::addColumn<QString>("text");
        QTest::newRow("on a sample")
            << 10.0 << QStringLiteral("11:59:11\nFrequency: 1 MHz\nDuty Cycle: 50.00%");
        QTest::newRow("in the gap") << 30.6
                                    << QStringLiteral("11:59:31\nFrequency: - -\nDuty "
                                                      "Cycle: - -");
        QTest::newRow("no signal on the other card")
            << 55.0 << QStringLiteral("11:59:56\nFrequency: - -\nDuty Cycle: - -");
        QTest::newRow("before the data, in the plot") << -0.9 << QString();
    }
    void readoutAtAPoint() {
        QFETCH(double, second);
        QFETCH(QString, text);
        // The oldest tick is 0 s; the span starts at -1 s.
        const QPoint at(xOf(second), plot->plotArea().center().y());
        QVERIFY(at.x() >= 0);

        QCOMPARE(window->readoutText(plot, at), text);

        QMouseEvent move(QEvent::MouseMove, QPointF(at), plot->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        auto* readout = window->findChild<QLabel*>(QStringLiteral("readoutLabel"));
        QCOMPARE(readout->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(readout->text(), text);
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(plot, &leave);
        QVERIFY(!readout->isVisible());
    }

    void outsideThePlotReadsNothing() {
        QCOMPARE(window->readoutText(plot, QPoint(plot->plotArea().left() - 1, 10)), QString());
        QCOMPARE(window->readoutText(plot, QPoint(plot->plotArea().right() + 1, 10)), QString());
    }

    void timeAxisInClockTime() {
        // The labels a plot draws are its own; the lower plot carries them.
        QImage before = plot->grab().toImage();
        window->setWallClock([] { return kNoon + std::chrono::seconds(30); });
        window->showHistory(*history, ".");
        QVERIFY(plot->grab().toImage() != before);
        QCOMPARE(
            window->readoutText(plot, QPoint(xOf(10.0), plot->plotArea().center().y())).left(8),
            QStringLiteral("11:59:41"));
    }

    // On every grid line the readout says the time its label says, to the
    // second, and the line is drawn in the column the label stands under:
    // lines lie on whole clock steps, never at arbitrary seconds.
    void labelsEqualTheReadoutAtEveryGridLine_data() {
        QTest::addColumn<AxisScript>("script");
        QTest::newRow("1 min") << AxisScript{0, milliseconds(0), std::chrono::seconds(0), "UTC"};
        QTest::newRow("1 min, ticks and clock between seconds")
            << AxisScript{0, milliseconds(437), std::chrono::nanoseconds(7'400'123'456), "UTC"};
        QTest::newRow("10 min, at 13 s past")
            << AxisScript{1, milliseconds(208), std::chrono::nanoseconds(13'777'000'001), "UTC"};
        QTest::newRow("1 h") << AxisScript{2, milliseconds(730),
                                           std::chrono::nanoseconds(59'999'000'000), "UTC"};
        QTest::newRow("1 h, a zone half an hour off UTC") << AxisScript{
            2, milliseconds(3), std::chrono::nanoseconds(1'650'000'000'000), "IST-5:30"};
    }
    void labelsEqualTheReadoutAtEveryGridLine() {
        QFETCH(AxisScript, script);
        LocalZone localZone;
        localZone.use(script.zone);
        TrendHistory polled(3700);
        pollLine(polled, 3650, script.phase);
        window->setWallClock([&script] { return kNoon + script.clockAfterNoon; });
        window->findChild<QComboBox*>(QStringLiteral("spanCombo"))
            ->setCurrentIndex(script.spanIndex);
        window->showHistory(polled, ".");

        const QColor gridColour = vantrel::plotColours(plot->palette()).grid;
        const bool seconds = vantrel::stepShowsSeconds(
            vantrel::clockStep(window->span(), plot->columnCount(), plot->timeLabelSpacing(true),
                               plot->timeLabelSpacing(false)));
        const QImage image = plot->grab().toImage();
        int compared = 0;
        for (const vantrel::TimeGridLine& line : plot->timeGrid()) {
            const std::optional<int> x = plot->xOfTime(line.time);
            if (!x) {
                continue;
            }
            const QString label = QString::fromStdString(line.label);
            QCOMPARE(label.size(), seconds ? 8 : 5);
            // Above the trace's rows, where only the grid is drawn (a gap's
            // tint aside).
            if (!plot->trace()
                     .columns()[static_cast<std::size_t>(*x - plot->plotArea().left() - 1)]
                     .dropout) {
                QCOMPARE(image.pixelColor(*x, plot->plotArea().top() + 2), gridColour);
            }
            const QString readout =
                window->readoutText(plot, QPoint(*x, plot->plotArea().center().y()));
            QVERIFY2(!readout.isEmpty(), qPrintable(label));
            QCOMPARE(readout.section(QLatin1Char('\n'), 0, 0),
                     seconds ? label : label + QStringLiteral(":00"));
            ++compared;
        }
        QVERIFY2(compared >= 4, qPrintable(QString::number(compared)));
    }

    // A pointer at rest over a plot: the plot moves on under it, and the
    // readout with it, until the pointer leaves.
    void readoutFollowsThePlotUnderAStillPointer() {
        const QPoint at(xOf(45.0), plot->plotArea().center().y());
        QMouseEvent move(QEvent::MouseMove, QPointF(at), plot->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        auto* readout = window->findChild<QLabel*>(QStringLiteral("readoutLabel"));
        QVERIFY(readout->isVisible());
        QCOMPARE(readout->text().left(8), QStringLiteral("11:59:46"));

        // Two more ticks: the minute's plot moves on two seconds, and the
        // pointer is over a sample two seconds later.
        for (const int64_t second : {60, 61}) {
            vantrel::TickSamples lines{};
            lines[kLine] = brenlow::LineCounts{0, 10, 200, 0, 0};
            history->record(milliseconds(second * 1000), 1, lines);
        }
        window->setWallClock([] { return kNoon + std::chrono::seconds(2); });
        window->showHistory(*history, ".");
        QVERIFY(readout->isVisible());
        QCOMPARE(readout->text().left(8), QStringLiteral("11:59:48"));
        QCOMPARE(readout->text(), window->readoutText(plot, at));

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(plot, &leave);
        window->showHistory(*history, ".");
        QVERIFY(!readout->isVisible());
    }

    void exportDataWritesTheSpan() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("trend.csv"));

        QCOMPARE(window->exportData(path), QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = file.readAll().split('\n');
        // The header, 20 ticks before the Stop and 20 after, nothing after
        // the last line end.
        QCOMPARE(rows.size(), 42);
        QCOMPARE(rows[1], QByteArray("2024-05-01T11:59:01.000Z,0,20,C4,125,10,200,1,1,50,"
                                     "1000000,0.00008,0.0016\r"));
        QCOMPARE(rows[21], QByteArray("2024-05-01T11:59:41.000Z,0,20,C4,125,10,200,1,1,50,"
                                      "1000000,0.00008,0.0016\r"));
        QCOMPARE(rows[40], QByteArray("2024-05-01T12:00:00.000Z,1,20,C4,0,10,200,0,0,,,0.00008,"
                                      "0.0016\r"));
    }

    // Export Data... from the menu: a name typed without an ending gets the
    // export's, CSV's.
    void exportedFileGetsItsEnding() {
        QTemporaryDir folder;
        window->activateWindow();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                plot->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(plot, &event);
        auto* menu = window->findChild<QMenu*>(QStringLiteral("trendMenu"));
        QVERIFY(menu != nullptr);
        {
            SaveDialogTyper typer(folder.path(), QStringLiteral("trend"));
            menu->findChild<QAction*>(QStringLiteral("exportDataAction"))->trigger();
            QVERIFY(typer.typed());
            QCOMPARE(typer.dialogTitle(), QStringLiteral("Export Data"));
        }
        menu->close();
        QFile file(folder.filePath(QStringLiteral("trend.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("time,card,line"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("trend"))));
    }

    void exportToAMissingFolderSaysWhy() {
        QVERIFY(!window->exportData(QStringLiteral("/nonexistent-folder/trend.csv")).isEmpty());
    }

    void saveImageIsThePlotsAsShown() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("trend.png"));

        QCOMPARE(window->saveImage(path), QString());

        QImage image(path);
        QVERIFY(!image.isNull());
        // The line, card and time travel with the picture as PNG text.
        QCOMPARE(image.text(QStringLiteral("Title")),
                 QStringLiteral("Bit 20 (Port C4) Trend, Card 1"));
        QCOMPARE(image.text(QStringLiteral("Description")),
                 QStringLiteral("Frequency and duty cycle of line 20 (C4), card 1, from "
                                "2024-05-01T11:59:00.000Z to 2024-05-01T12:00:00.000Z"));
        QCOMPARE(image.text(QStringLiteral("Creation Time")),
                 QStringLiteral("2024-05-01T12:00:00.000Z"));
        QCOMPARE(image.text(QStringLiteral("Software")),
                 QStringLiteral("Vantrel %1").arg(QLatin1String(brenlow::kVersion)));
        QCOMPARE(image.text(QStringLiteral("Line")), QStringLiteral("20"));
        QCOMPARE(image.text(QStringLiteral("Card")), QStringLiteral("1"));
        const QRect plots = window->findChild<TrendPlot*>(QStringLiteral("frequencyPlot"))
                                ->geometry()
                                .united(plot->geometry());
        QCOMPARE(image.size() / image.devicePixelRatio(), plots.size());
        QVERIFY(!window->saveImage(QStringLiteral("/nonexistent-folder/trend.png")).isEmpty());
    }

    void menuOffersExportAndImage() {
        window->activateWindow();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                plot->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(plot, &event);

        auto* menu = window->findChild<QMenu*>(QStringLiteral("trendMenu"));
        QVERIFY(menu != nullptr);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("&Export Data…"));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Save Image…"));
        menu->close();
    }

private:
    std::unique_ptr<TrendHistory> history;
    std::unique_ptr<TrendWindow> window;
    TrendPlot* plot = nullptr;
};

QTEST_MAIN(tst_VantrelTrendWindow)
#include "tst_VantrelTrendWindow.moc"
