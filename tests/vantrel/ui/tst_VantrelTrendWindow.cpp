// A trend window's record: the readout under the pointer, the clock-time
// axis, Export Data and Save Image, and the menu that offers them.
#include "vantrel/logic/TrendHistory.h"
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
#include <cstdlib>
#include <ctime>
#include <memory>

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

} // namespace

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

    // x of the time `second` s in the minute ending at the newest tick (59 s).
    int xOf(double second) const {
        const QRect area = plot->plotArea();
        return area.left() + static_cast<int>((second + 1) / 60.0 * (area.width() - 1) + 0.5);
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
        QTest::newRow("before the data") << -2.0 << QString();
    }
    void readoutAtAPoint() {
        QFETCH(double, second);
        QFETCH(QString, text);
        // The oldest tick is 0 s; the span starts at -1 s.
        const QPoint at(xOf(second), plot->plotArea().center().y());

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

    void exportToAMissingFolderSaysWhy() {
        QVERIFY(!window->exportData(QStringLiteral("/nonexistent-folder/trend.csv")).isEmpty());
    }

    void saveImageIsThePlotsAsShown() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("trend.png"));

        QCOMPARE(window->saveImage(path), QString());

        QImage image(path);
        QVERIFY(!image.isNull());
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
