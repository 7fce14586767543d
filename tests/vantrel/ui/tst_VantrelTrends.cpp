// The measurement window's trends and copied readings: the history fed from
// the polls' own reads, the trend windows, the line panels' menu and the
// readings on the clipboard.
#include "fake/FakeKestly.h"
#include "support/ScriptedLine.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/logic/TrendScale.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/TrendPlot.h"
#include "vantrel/ui/TrendWindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using brenlow::LineCounts;
using vantrel::LinePanel;
using vantrel::MeasurementWindow;
using vantrel::TickJoin;
using vantrel::TrendPlot;
using vantrel::TrendWindow;

constexpr int kLine = 20;

void scriptCards(int count) {
    fake::script().numCards = count;
    for (int i = 0; i < count; ++i) {
        fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                 "Card " + std::to_string(i), std::nullopt, 0};
    }
}

// Finds a descendant of any depth by object name and type, and gives null when there is none. Most
// callers dereference the result at once, so renaming a control in the windows crashes a test
// rather than failing a comparison.
template <class Widget> Widget* child(const QObject& parent, const char* name) {
    return parent.findChild<Widget*>(QLatin1String(name));
}

LinePanel* panelAt(const QWidget& window, int line) {
    return window.findChild<LinePanel*>(QStringLiteral("linePanel%1").arg(line));
}

// Searches from the one trend window, not from the main form: trend windows are children of the
// form and use the same object names inside, so a search from the form could find another window's
// label.
QString statistic(const TrendWindow& window, const char* name) {
    return child<QLabel>(window, name)->text();
}

// The columns of a plot's vertical grid lines: inside the plot, the columns
// without a pixel of its background.
std::vector<int> verticalGridLines(QWidget& plot) {
    // The widget is drawn into an image and judged by its pixels. A horizontal grid line or the
    // trace still leaves background elsewhere in a column, while a vertical grid line covers it
    // from top to bottom.
    const QImage image = plot.grab().toImage();
    const QRgb base = plot.palette().color(QPalette::Base).rgb();
    std::vector<bool> showsBase(static_cast<std::size_t>(image.width()));
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height() && !showsBase[static_cast<std::size_t>(x)]; ++y) {
            showsBase[static_cast<std::size_t>(x)] = image.pixel(x, y) == base;
        }
    }
    // Cuts off the frame, whose columns show no background either. The base() of the reverse
    // search is one past the last background column. With columns frame, base, line, base, frame
    // the range is 1 to 4 and the result is {2}. If no column shows background, first is the end
    // and last the beginning, so the loop does not run.
    const auto first = std::find(showsBase.begin(), showsBase.end(), true);
    const auto last = std::find(showsBase.rbegin(), showsBase.rend(), true).base();
    std::vector<int> lines;
    for (auto at = first; at < last; ++at) {
        if (!*at) {
            lines.push_back(static_cast<int>(at - showsBase.begin()));
        }
    }
    return lines;
}

} // namespace

// Drives a real measurement window against the scripted fake card. A test presses Start, holds the
// poll timer, sets the clock through now and calls pollLines() itself, so each tick has a known
// time and known counts. It then checks the session's history, the trend windows fed from it, or
// the clipboard. Every test function and data row gets a fresh window and fake from init().
class tst_VantrelTrends : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        scriptCards(2);
        // The answer depends on the register offset alone, so both cards give the same counts and
        // repeated polls read steady values unless a test puts in its own answer.
        fake::script().answer = [](const fake::Call& call) { return lineCount(call.offset); };
        now = std::chrono::milliseconds(0);
        form = std::make_unique<MeasurementWindow>();
        // The window asks this clock for the time of a tick, so a test moves time by assigning now
        // before it polls.
        form->setTickClock([this] { return now; });
    }
    void cleanup() { form.reset(); }

    void pollFeedsTheHistoryWithItsOwnReads() {
        start();
        // Drops whatever calls Start made, so that the list compared below holds the poll's reads
        // alone.
        fake::calls().clear();
        now = std::chrono::milliseconds(7000);

        form->pollLines();

        std::vector<fake::Call> expected;
        for (uint32_t line = 0; line < 24; ++line) {
            const uint32_t base = (line + 1) * 0x100;
            // Four of the five counts are cut to 16 bits; the one at 0x1C is passed on at its full
            // width.
            const auto count16 = [base](uint32_t offset) {
                return static_cast<uint16_t>(lineCount(base + offset));
            };
            const std::vector<fake::Call> reads =
                lineReads(0, base, count16(0x30), count16(0x34), lineCount(base + 0x1C),
                          count16(0x20), count16(0x24));
            expected.insert(expected.end(), reads.begin(), reads.end());
        }
        // Compares order as well as content: line by line, five reads each. An extra read made
        // just for the history would fail here.
        QCOMPARE(fake::calls(), expected);
        QVERIFY(form->session() != nullptr);
        const vantrel::TrendHistory* history = &form->session()->history();
        QCOMPARE(history->size(), 1u);
        QCOMPARE(history->time(0), std::chrono::milliseconds(7000));
        QCOMPARE(history->card(0), 0);
        for (int line = 0; line < 24; ++line) {
            const auto n = static_cast<uint16_t>(line);
            const LineCounts counts{static_cast<uint32_t>((n + 1) * 125), 10, 200,
                                    static_cast<uint16_t>(n + 1), static_cast<uint16_t>(2 * n + 1)};
            QVERIFY2(history->sample(0, line) == counts, qPrintable(QString::number(line)));
        }
    }

    void openTrendWindowAddsNoCardCall() {
        start();
        QVERIFY(form->showTrend(kLine) != nullptr);
        fake::calls().clear();

        form->pollLines();

        // 24 lines at 5 reads each, the same as without a trend window: the window draws from the
        // history and does not read the card.
        QCOMPARE(fake::calls().size(), 120u);
    }

    void historyBeforeTheFirstStartIsNone() { QVERIFY(form->session() == nullptr); }

    void ticksJoinAsTheReadingWent_data() {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("nextCard");
        QTest::addColumn<int>("join");
        // The joins travel as int, because the data columns are declared as int; the test casts
        // the history's value back the same way.
        QTest::newRow("next poll continues") << false << 0 << int(TickJoin::Continues);
        QTest::newRow("stop then start leaves a gap") << true << 0 << int(TickJoin::AfterPause);
        QTest::newRow("another card starts a new history") << false << 1 << int(TickJoin::NewCard);
    }
    void ticksJoinAsTheReadingWent() {
        QFETCH(bool, restart);
        QFETCH(int, nextCard);
        QFETCH(int, join);
        start();
        form->pollLines();
        if (restart) {
            // Stop (the timer running again, as it was before the test held
            // it), then Start.
            child<QTimer>(*form, "pollTimer")->start();
            startStopButton()->click();
            start();
        }
        child<QComboBox>(*form, "cardCombo")->setCurrentIndex(nextCard);
        now += std::chrono::seconds(1);

        form->pollLines();

        const vantrel::TrendHistory& history = form->session()->history();
        // Two ticks in every row: neither a stop nor a change of card empties the history. Only
        // the join of the second tick tells how it relates to the first.
        QCOMPARE(history.size(), 2u);
        QCOMPARE(history.join(0), TickJoin::NewCard);
        QCOMPARE(int(history.join(1)), join);
        QCOMPARE(history.card(1), nextCard);
    }

    void trendWindowIsTitledAfterItsLineAndReopensRaised() {
        start();
        TrendWindow* trend = form->showTrend(kLine);
        QVERIFY(trend != nullptr);
        QCOMPARE(trend->windowTitle(), QStringLiteral("Bit 20 (Port C4) Trend"));
        QCOMPARE(trend->parent(), form.get());
        QVERIFY(trend->isWindow());
        QVERIFY(trend->isVisible());
        QCOMPARE(trend->span(), std::chrono::milliseconds(std::chrono::minutes(10)));
        QCOMPARE(child<QComboBox>(*trend, "spanCombo")->currentText(), QStringLiteral("10 min"));

        trend->close();
        QVERIFY(!trend->isVisible());
        // Closing only hides the window. The form keeps it and hands out the same pointer, so its
        // settings outlast a close.
        QCOMPARE(form->showTrend(kLine), trend);
        QVERIFY(trend->isVisible());
        // A double click on the panel asks for the same window.
        QTest::mouseDClick(panelAt(*form, kLine), Qt::LeftButton);
        QCOMPARE(form->findChildren<TrendWindow*>().size(), 1);
        QCOMPARE(form->showTrend(3)->windowTitle(), QStringLiteral("Bit 3 (Port A3) Trend"));
        QCOMPARE(form->findChildren<TrendWindow*>().size(), 2);
    }

    // The title names the card whose readings the window shows, from the
    // first tick on, and follows a change of card.
    void trendTitleNamesTheCard() {
        start();
        TrendWindow* trend = form->showTrend(kLine);
        QCOMPARE(trend->windowTitle(), QStringLiteral("Bit 20 (Port C4) Trend"));

        form->pollLines();
        QCOMPARE(trend->windowTitle(), QStringLiteral("Bit 20 (Port C4) Trend, Card 0"));

        child<QComboBox>(*form, "cardCombo")->setCurrentIndex(1);
        now += std::chrono::seconds(1);
        form->pollLines();
        QCOMPARE(trend->windowTitle(), QStringLiteral("Bit 20 (Port C4) Trend, Card 1"));
        // A window opened after a tick has the card in its title at once, without waiting for the
        // next poll.
        QCOMPARE(form->showTrend(3)->windowTitle(),
                 QStringLiteral("Bit 3 (Port A3) Trend, Card 1"));
    }

    // A new trend window opens on the span last chosen in any of them; a
    // window made earlier keeps its own.
    void newTrendWindowOpensOnTheLastChosenSpan() {
        start();
        TrendWindow* first = form->showTrend(kLine);
        child<QComboBox>(*first, "spanCombo")->setCurrentIndex(0);
        TrendWindow* second = form->showTrend(3);
        QCOMPARE(second->span(), std::chrono::milliseconds(std::chrono::minutes(1)));
        QCOMPARE(child<QComboBox>(*second, "spanCombo")->currentText(), QStringLiteral("1 min"));

        child<QComboBox>(*second, "spanCombo")->setCurrentIndex(2);
        QCOMPARE(form->showTrend(5)->span(), std::chrono::milliseconds(std::chrono::hours(1)));
        first->close();
        // The span last chosen anywhere is 1 h, but this window was closed and not destroyed, so
        // it comes back with its own 1 min.
        QCOMPARE(form->showTrend(kLine)->span(),
                 std::chrono::milliseconds(std::chrono::minutes(1)));
    }

    // Both plots have the time grid of the span, at the same places: the
    // columns of its lines' times, every one inside the plot.
    void bothPlotsHaveTheTimeGrid_data() {
        QTest::addColumn<int>("spanIndex");
        QTest::newRow("1 min") << 0;
        QTest::newRow("10 min") << 1;
        QTest::newRow("1 h") << 2;
    }
    void bothPlotsHaveTheTimeGrid() {
        QFETCH(int, spanIndex);
        // A fixed wall clock keeps the real time of the run out of the grid.
        form->setWallClock([] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714564807400));
        });
        start();
        TrendWindow* trend = form->showTrend(kLine);
        // The plots need their shown size before columns are compared, as both the grab and
        // xOfTime() depend on it.
        QVERIFY(QTest::qWaitForWindowExposed(trend));
        child<QComboBox>(*trend, "spanCombo")->setCurrentIndex(spanIndex);
        form->pollLines();

        auto* dutyCyclePlot = child<TrendPlot>(*trend, "dutyCyclePlot");
        std::vector<int> expected;
        for (const vantrel::TimeGridLine& line : dutyCyclePlot->timeGrid()) {
            // A grid time outside the plot has no column and is left out. The rest must come in
            // ascending order, since verticalGridLines() scans from left to right and the vectors
            // are compared in order.
            if (const std::optional<int> x = dutyCyclePlot->xOfTime(line.time)) {
                expected.push_back(*x);
            }
        }
        // Guards against an empty match: without it, a plot with no grid at all would equal an
        // empty expectation.
        QVERIFY2(expected.size() >= 3, qPrintable(QString::number(expected.size())));
        QCOMPARE(verticalGridLines(*dutyCyclePlot), expected);
        QCOMPARE(verticalGridLines(*child<QWidget>(*trend, "frequencyPlot")), expected);
    }

    void noTrendWindowBeforeTheFirstStart() { QVERIFY(form->showTrend(kLine) == nullptr); }

    void trendShowsTheSpansStatisticsWithGaps() {
        // Line 20's periods, one poll a second: 100 KHz, 125 KHz, "- -",
        // 100 KHz: the dropout is a gap, not a step to zero and back.
        std::vector<uint32_t> periods{1250, 1000, 0, 1250};
        std::size_t poll = 0;
        // The lambda holds references, so changing poll or periods changes what the next poll
        // reads.
        fake::script().answer = [&poll, &periods](const fake::Call& call) -> uint32_t {
            if (call.offset == 21 * 0x100 + 0x1C) {
                return periods[poll];
            }
            return lineCount(call.offset);
        };
        start();
        TrendWindow* trend = form->showTrend(kLine);
        for (poll = 0; poll < periods.size(); ++poll) {
            now = std::chrono::seconds(static_cast<int64_t>(poll));
            form->pollLines();
        }

        QCOMPARE(statistic(*trend, "frequencyCurrentLabel"), QStringLiteral("100 KHz"));
        QCOMPARE(statistic(*trend, "frequencyMinimumLabel"), QStringLiteral("100 KHz"));
        QCOMPARE(statistic(*trend, "frequencyMaximumLabel"), QStringLiteral("125 KHz"));
        // (100 + 125 + 100) / 3 = 108.333. Counting the dropout as zero would give 81.25 here, a
        // minimum of 0 and a largest step of 125 KHz.
        QCOMPARE(statistic(*trend, "frequencyMeanLabel"), QStringLiteral("108.333 KHz"));
        QCOMPARE(statistic(*trend, "frequencyLargestStepLabel"), QStringLiteral("25 KHz"));
        // Duty 21 / (21 + 41): steady.
        QCOMPARE(statistic(*trend, "dutyCycleCurrentLabel"), QStringLiteral("66.13%"));
        QCOMPARE(statistic(*trend, "dutyCycleLargestStepLabel"), QStringLiteral("0.00%"));

        // Without the last reading the newest tick is the gap.
        periods[3] = 0;
        // The loop left poll at 4, one past the last period, so it must be set back before the
        // next read. The poll at 4 s adds a fifth tick; the good one at 3 s stays in the history.
        poll = 3;
        now = std::chrono::seconds(4);
        form->pollLines();
        QCOMPARE(statistic(*trend, "frequencyCurrentLabel"), QStringLiteral("- -"));
    }

    void copyReadingsIsOffBeforeTheFirstStart() {
        QAction* copy = child<QAction>(*form, "copyReadingsAction");
        QVERIFY(copy != nullptr);
        QCOMPARE(copy->text(), QStringLiteral("&Copy Readings"));
        QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));
        QVERIFY(!copy->isEnabled());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // A shortcut works only in an active window. Without this the key press would do nothing
        // in any case and the check below would prove little.
        showActive();

        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // Called directly as well, since the disabled action stops only the shortcut: the method
        // itself must leave the clipboard alone before the first Start.
        form->copyReadings();

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void panelMenuOffersTrendAndCopy_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("right click") << int(QContextMenuEvent::Mouse);
        QTest::newRow("menu key") << int(QContextMenuEvent::Keyboard);
    }
    void panelMenuOffersTrendAndCopy() {
        QFETCH(int, reason);
        showActive();
        start();
        LinePanel* panel = panelAt(*form, kLine);
        panel->setFocus();
        // Start alone enables the action; no poll has run yet in this test.
        QVERIFY(child<QAction>(*form, "copyReadingsAction")->isEnabled());

        QContextMenuEvent event(QContextMenuEvent::Reason(reason), QPoint(5, 5),
                                panel->mapToGlobal(QPoint(5, 5)));
        // Delivered at once, and the call returns with the menu still open, so the menu must be
        // shown without blocking. One run by exec() would hang the test here.
        QCoreApplication::sendEvent(panel, &event);

        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        const QList<QAction*> actions = menu->actions();
        // A separator would count as an action too, so the menu has none.
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("&Show Trend"));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Copy Readings"));
        QCOMPARE(actions[2]->text(), QStringLiteral("&Record All Lines…"));
        QCOMPARE(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(actions[3]->text(), QStringLiteral("&Limits…"));
        QCOMPARE(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(actions[0]->isEnabled());
        QVERIFY(actions[1]->isEnabled());

        actions[0]->trigger();
        // Triggering an action from code does not close its menu, and an open popup would linger
        // into the next test.
        menu->close();
        auto* trend = child<TrendWindow>(*form, "trendWindow20");
        QVERIFY(trend != nullptr);
        QVERIFY(trend->isVisible());
    }

    void copiedReadingsOfAScriptedCard() {
        showActive();
        start();
        form->pollLines();
        QGuiApplication::clipboard()->clear();

        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);

        const QStringList rows = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(rows.size(), 26); // the header, 24 lines, nothing after the last newline
        QCOMPARE(rows[0], QStringLiteral("Line\tPort\tDuty Cycle\tFrequency\tLo Pulse "
                                         "Duration\tHi Pulse Duration"));
        QCOMPARE(rows[1], QString::fromUtf8("0\tA0\t50.00%\t1 MHz\t80\u00b5s\t2ms"));
        QCOMPARE(rows[10], QString::fromUtf8("9\tB1\t65.52%\t100 KHz\t80\u00b5s\t2ms"));
        QCOMPARE(rows[21], QString::fromUtf8("20\tC4\t66.13%\t47.619 KHz\t80\u00b5s\t2ms"));
        QCOMPARE(rows[24], QString::fromUtf8("23\tC7\t66.20%\t41.667 KHz\t80\u00b5s\t2ms"));
        QCOMPARE(rows[25], QString());
    }

private:
    QPushButton* startStopButton() { return child<QPushButton>(*form, "startStopButton"); }

    // Start, with the timer held so that the test polls.
    void start() {
        // The same button stops a running reading, so a second call without a stop in between
        // would press Stop.
        startStopButton()->click();
        child<QTimer>(*form, "pollTimer")->stop();
    }

    void showActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        // A failed wait records the failure but returns from this helper only; the calling test
        // goes on to its next statement.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    std::unique_ptr<MeasurementWindow> form;
    std::chrono::milliseconds now{0};
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_VantrelTrends)
#include "tst_VantrelTrends.moc"
