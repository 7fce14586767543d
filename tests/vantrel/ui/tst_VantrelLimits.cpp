// The limits window on a scripted card: "Limits…" opens it; a line leaving
// its band turns its row to FAIL at the next poll, counts its failing polls
// and recovers, with the summary in the title and the accessibility tree;
// a file's errors with their lines; reloading when the file changes, also
// when an editor replaces it; the exported table; the trend windows' bands;
// and the panels and the recording as they were.
#include "fake/FakeKestly.h"
#include "support/LocalZone.h"
#include "support/ScriptedLine.h"
#include "vantrel/logic/LimitsModel.h"
#include "vantrel/logic/LimitsTable.h"
#include "vantrel/ui/LimitsWindow.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/PlotColours.h"
#include "vantrel/ui/TrendPlot.h"
#include "vantrel/ui/TrendWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using vantrel::LimitBand;
using vantrel::LimitsWindow;
using vantrel::MeasurementWindow;

// Line 20's (C4's) measurement block.
constexpr uint32_t kLine20 = 0x1500;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

const QString kBench = QStringLiteral("# Pulse output on C4 & C5\n"
                                      "C4:freq=100kHz±1%   # 1250 ticks\n"
                                      "C4:duty=50%±1\n");

// A file that cannot be opened gives the same empty result as an empty one; the callers compare
// with content, so both fail.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the file and replaces its content. A failed QVERIFY returns from this helper alone: the
// test is marked as failed but runs on.
void writeInPlace(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// As editors save: a new file renamed over the old one.
void replaceByRename(const QString& path, const QString& text) {
    // QSaveFile writes to a temporary file, and commit() renames it to `path`. Afterwards the path
    // leads to a different file, which a watch on the old one does not follow by itself.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    QVERIFY(file.commit());
}

QString accessibleText(QObject* object, QAccessible::Text which) {
    // Null for an object without an accessible interface; the empty text then fails the
    // comparison.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(which) : QString();
}

} // namespace

class tst_VantrelLimits : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        fake::script().numCards = 1;
        fake::script().cards[0] = fake::CardInfo{true, 0xC60, "Card 0", std::nullopt, 0};
        line20Period = 1250;
        fake::script().answer = [this](const fake::Call& call) -> uint32_t {
            if (call.offset == kLine20 + 0x1C) {
                return line20Period;
            }
            return call.offset >= kLine20 && call.offset < kLine20 + 0x100 ? 1
                                                                           : lineCount(call.offset);
        };
        wall = kNoon;
        // The table shows local times, so a fixed zone makes "12:00:02" the expected text wherever
        // the tests run.
        zone.use("UTC");
        QVERIFY(folder.isValid());
        // The folder is a member and outlives the single test, so the file of an earlier test may
        // still be there. Each test that loads it writes it first.
        path = folder.filePath(QStringLiteral("bench.limits"));
        form = std::make_unique<MeasurementWindow>();
        // Reads `wall` at each call and is set before any poll, so recorded times follow poll()
        // and not the real clock.
        form->setWallClock([this] { return wall; });
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        // From here a poll happens when a test asks for it, which makes the counts and times in
        // the table exact.
        form->findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
    }
    void cleanup() { form.reset(); }

    void limitsActionOpensTheWindowAndEveryPanelMenuOffersIt() {
        auto* action = form->findChild<QAction*>(QStringLiteral("limitsAction"));
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("&Limits…"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        // A shortcut works through the widget its action was added to; in a menu alone, made when
        // needed, it would not be heard.
        QVERIFY(form->actions().contains(action));
        action->trigger();

        LimitsWindow* window = limitsWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Limits"));
        QCOMPARE(summary(), QStringLiteral("No limits loaded"));
        QCOMPARE(table()->rowCount(), 0);
        // Without rules there is no table to write.
        QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("exportButton"))->isEnabled());
        // A second request shows the same window.
        QCOMPARE(form->showLimits(), window);

        // Other tests leave the main window hidden, but a panel's menu needs a visible place to
        // open at.
        form->show();
        auto* panel = form->findChild<QWidget*>(QStringLiteral("linePanel20"));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                panel->mapToGlobal(QPoint(5, 5)));
        // sendEvent() delivers before it returns, so the menu is already open on the next line.
        QCoreApplication::sendEvent(panel, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        // The very same QAction and not a copy, so its text, shortcut and effect are the same in
        // both places.
        QVERIFY(menu->actions().contains(action));
        menu->close();
    }

    void aLineLeavingItsBandFailsAtTheNextPollCountsAndRecovers() {
        write(kBench);
        LimitsWindow* window = form->showLimits();
        window->loadFile(path);
        QCOMPARE(summary(), QStringLiteral("2 rules, not yet measured"));
        // Until the first poll a rule has its line and text but no value, verdict, count or time.
        // The comment behind the rule is not part of the text shown.
        QCOMPARE(rowTexts(0), (QStringList{"2", "C4:freq=100kHz±1%", "", "", "", ""}));

        poll();
        QCOMPARE(rowTexts(0),
                 (QStringList{"2", "C4:freq=100kHz±1%", "100000 Hz", "PASS", "0", ""}));
        QCOMPARE(rowTexts(1), (QStringList{"3", "C4:duty=50%±1", "50 %", "PASS", "0", ""}));
        checkSummary(QStringLiteral("all 2 rules pass"));

        // 1300 ticks: 96.154 KHz.
        line20Period = 1300;
        // The tick rate is 1250 × 100 kHz = 125 MHz, and 125000000 / 1300 = 96153.846 Hz, below
        // the band's 99000. This is the second poll, so the failure is stamped 12:00:02.
        poll();
        QCOMPARE(rowTexts(0), (QStringList{"2", "C4:freq=100kHz±1%", "96153.84615 Hz", "FAIL", "1",
                                           "12:00:02"}));
        QCOMPARE(rowTexts(1), (QStringList{"3", "C4:duty=50%±1", "50 %", "PASS", "0", ""}));
        checkSummary(QStringLiteral("1 of 2 rules fails"));
        // The verdict is read as a screen reader gets it, cell by cell, so it must be there as
        // text and not as a tint alone.
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table());
        QVERIFY(cells != nullptr && cells->tableInterface() != nullptr);
        QCOMPARE(cells->tableInterface()->cellAt(0, 3)->text(QAccessible::Name),
                 QStringLiteral("FAIL"));
        QCOMPARE(cells->tableInterface()->cellAt(1, 3)->text(QAccessible::Name),
                 QStringLiteral("PASS"));
        QVERIFY(table()->item(0, 3)->background() != table()->item(1, 3)->background());

        // A third poll, still outside the band: the count grows with each failing poll, not with
        // each change of verdict.
        poll();
        QCOMPARE(rowTexts(0)[4], QStringLiteral("2"));

        line20Period = 1250;
        // Recovery changes the verdict and keeps the history. The count stays at 2, and the time
        // is still 12:00:02, the first failing poll, although the second failed at 12:00:03.
        poll();
        QCOMPARE(rowTexts(0),
                 (QStringList{"2", "C4:freq=100kHz±1%", "100000 Hz", "PASS", "2", "12:00:02"}));
        checkSummary(QStringLiteral("all 2 rules pass"));
        QCOMPARE(cells->tableInterface()->cellAt(0, 3)->text(QAccessible::Name),
                 QStringLiteral("PASS"));
    }

    // Closed, the window's model counts on; shown again, the window shows it.
    void aHiddenWindowShowsThePollsItMissed() {
        write(kBench);
        form->showLimits()->loadFile(path);
        // Closing hides the window without deleting it, so the helpers still find it below.
        limitsWindow()->close();
        line20Period = 1300;
        poll();
        poll();
        // Asked of the form's model while the window is closed, which shows that the counting does
        // not depend on the window.
        QCOMPARE(form->limitsModel().rows()[0].tally.failures, 2);
        form->showLimits();
        QCOMPARE(rowTexts(0)[3], QStringLiteral("FAIL"));
        QCOMPARE(rowTexts(0)[4], QStringLiteral("2"));
        checkSummary(QStringLiteral("1 of 2 rules fails"));
    }

    // The verdicts' tints come from the table's palette, and follow a change
    // of colour scheme.
    void verdictsFollowTheColourScheme() {
        write(kBench);
        LimitsWindow* window = form->showLimits();
        window->loadFile(path);
        line20Period = 1300;
        poll();
        // Looks the item up at each call, since the table may have made new items in the meantime.
        const auto tintOf = [this](int row) { return table()->item(row, 3)->background().color(); };
        QCOMPARE(tintOf(0), vantrel::verdictColours(table()->palette()).fail);
        QCOMPARE(tintOf(1), vantrel::verdictColours(table()->palette()).pass);

        QPalette dark = window->palette();
        dark.setColor(QPalette::Base, QColor(0x22, 0x20, 0x20));
        dark.setColor(QPalette::Text, Qt::white);
        // The palette passes from the window down to the table, whose own palette is read
        // afterwards. No poll comes in between, so the change of palette alone has to recolour the
        // rows.
        window->setPalette(dark);
        const vantrel::VerdictColours colours = vantrel::verdictColours(table()->palette());
        QCOMPARE(tintOf(0), colours.fail);
        QCOMPARE(tintOf(1), colours.pass);
        QCOMPARE(table()->item(1, 3)->foreground().color(), colours.passText);
        // Lightness runs from 0 to 255; below 128 the tint suits white text.
        QVERIFY(colours.pass.lightness() < 128);
    }

    // A larger desktop font widens the window rather than squeezing the rules.
    void aLargerFontKeepsTheRulesReadable() {
        const QFont saved = QApplication::font();
        QFont large = saved;
        large.setPointSizeF(saved.pointSizeF() * 1.6);
        // The application font is shared by all tests, so the saved one goes back as soon as the
        // window has been made. A size of 10 points becomes 16 in between.
        QApplication::setFont(large);
        write(kBench);
        LimitsWindow* window = form->showLimits();
        QApplication::setFont(saved);
        window->loadFile(path);
        window->show();
        const int rule = table()->horizontalHeader()->sectionSize(1);
        // Column 1 holds the rules. It must be at least as wide as this one in the table's font,
        // and the message gives the measured width.
        QVERIFY2(rule >= table()->fontMetrics().horizontalAdvance(QStringLiteral("C4:duty=50%±1")),
                 qPrintable(QString::number(rule)));
    }

    void fileErrorsShowTheirLines() {
        write(QStringLiteral("C4:freq=100kHz±1%\nC9:freq=1Hz±1\n# fine\nC4:duty=50%\n"));
        LimitsWindow* window = form->showLimits();
        window->loadFile(path);
        auto* errors = window->findChild<QPlainTextEdit*>(QStringLiteral("errorList"));
        // isVisibleTo() asks whether the list would show along with its window, so the answer does
        // not depend on the window being on screen.
        QVERIFY(errors->isVisibleTo(window));
        QCOMPARE(errors->toPlainText(),
                 path + ":2: 'C9:freq=1Hz±1': 'C9' is not a line (0-23 or a pin such as C4)\n" +
                     path + ":4: 'C4:duty=50%': no tolerance (± or +- followed by a number)");
        QCOMPARE(table()->rowCount(), 0);
        QCOMPARE(summary(), QStringLiteral("No limits loaded"));

        // Fixed: the rules; broken again: the errors beside the rules kept.
        write(kBench);
        window->loadFile(path);
        QVERIFY(!errors->isVisibleTo(window));
        QCOMPARE(table()->rowCount(), 2);
        write(QStringLiteral("C4:freq=100kHz±1%\nC4:duty=50%±\n"));
        window->loadFile(path);
        QCOMPARE(errors->toPlainText(), path +
                                            ":2: 'C4:duty=50%±': the tolerance '' is not a number\n"
                                            "The rules loaded before are still checked.");
        QCOMPARE(table()->rowCount(), 2);
    }

    void reloadsWhenTheFileChanges_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("written in place") << 0;
        QTest::newRow("replaced by a rename") << 1;
        QTest::newRow("removed, then written anew") << 2;
    }
    void reloadsWhenTheFileChanges() {
        QFETCH(int, way);
        write(QStringLiteral("C4:freq=100kHz±1%\n"));
        LimitsWindow* window = form->showLimits();
        window->loadFile(path);
        // Started after the first load, so it counts the reloads alone.
        QSignalSpy changes(window, &LimitsWindow::limitsChanged);
        QString text = QStringLiteral("C4:freq=100kHz±1%\n");
        // Twice, so that the second change shows the file watched anew.
        for (int rules = 2; rules <= 3; ++rules) {
            // Adds one rule per round, so the expected number of rows equals `rules`: two after
            // the first change, three after the second.
            text += QStringLiteral("C4:duty=50%±%1\n").arg(rules);
            switch (way) {
            case 0:
                writeInPlace(path, text);
                break;
            case 1:
                replaceByRename(path, text);
                break;
            default:
                QVERIFY(QFile::remove(path));
                // Waits until the window has noticed that the file is gone. Written at once, the
                // file could be back before anyone looked, and the case would be no different from
                // a write in place.
                QTRY_VERIFY(window->findChild<QPlainTextEdit*>(QStringLiteral("errorList"))
                                ->isVisibleTo(window));
                writeInPlace(path, text);
                break;
            }
            // Changes to files are reported through the event loop, so the check retries for up to
            // five seconds.
            QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), rules, 5000);
        }
        // At least one signal for each of the two changes. More are allowed, as truncating and
        // writing a file may be noticed separately.
        QVERIFY(changes.count() >= 2);
    }

    void exportWritesTheTable() {
        write(kBench);
        LimitsWindow* window = form->showLimits();
        window->loadFile(path);
        line20Period = 1300;
        poll();
        const QString exported = folder.filePath(QStringLiteral("verdicts.csv"));
        // An empty text means success; otherwise it says what went wrong. A folder that does not
        // exist is an error and is not created, as the last check shows.
        QCOMPARE(window->exportTable(exported), QString());
        const std::string csv = vantrel::limitsTableCsv(form->limitsModel());
        QCOMPARE(fileBytes(exported), QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
        // One poll has been made, at 12:00:01, with 96153.8 Hz below the band. The export gives
        // the full time in UTC, unlike the table's short local one.
        QVERIFY(fileBytes(exported).contains(",below,1,1,2024-05-01T12:00:01.000Z\r\n"));
        QVERIFY(!window->exportTable(folder.filePath(QStringLiteral("missing/verdicts.csv")))
                     .isEmpty());
    }

    // The trend of line 20 draws the band its rules set on each quantity, its
    // axis holding it; a reload that drops them removes it.
    void trendWindowsDrawTheirLinesBand() {
        poll();
        vantrel::TrendWindow* trend = form->showTrend(20);
        auto* frequency = trend->findChild<vantrel::TrendPlot*>(QStringLiteral("frequencyPlot"));
        auto* duty = trend->findChild<vantrel::TrendPlot*>(QStringLiteral("dutyCyclePlot"));
        QCOMPARE(frequency->limitBand(), std::nullopt);
        // A poll once the window is laid out fits the axis to its size.
        poll();
        // The picture to compare with later. No poll follows in this test, so a difference can
        // come only from the band and the axis stretched to hold it.
        const QImage without = frequency->grab().toImage();

        write(kBench);
        form->showLimits()->loadFile(path);
        // The band is kept in Hz, while the axis counts in kHz; hence 99000 here and 99.0 below.
        QCOMPARE(frequency->limitBand(), (std::optional<LimitBand>{{99000.0, 101000.0}}));
        QCOMPARE(duty->limitBand(), (std::optional<LimitBand>{{49.0, 51.0}}));
        QVERIFY(frequency->axis().low <= 99.0 && frequency->axis().high >= 101.0);
        QVERIFY(frequency->grab().toImage() != without);
        QCOMPARE(form->showTrend(3)
                     ->findChild<vantrel::TrendPlot*>(QStringLiteral("frequencyPlot"))
                     ->limitBand(),
                 std::nullopt);

        write(QStringLiteral("A3:freq=7.8125MHz±1%\n"));
        form->showLimits()->loadFile(path);
        QCOMPARE(frequency->limitBand(), std::nullopt);
        // Equal to the first picture, so the axis has gone back as well as the band.
        QCOMPARE(frequency->grab().toImage(), without);
    }

    // Limits, kept or broken, change nothing on the panels, and a recording
    // made with limits loaded has brenlow's columns and rows alone.
    void panelsAndRecordingStayAsTheyWere() {
        form->show();
        poll();
        QWidget* grid = form->findChild<QWidget*>(QStringLiteral("linePanelGrid"));
        line20Period = 1300;
        poll();
        const QImage before = grid->grab().toImage();

        write(kBench);
        form->showLimits()->loadFile(path);
        const QString recorded = folder.filePath(QStringLiteral("lines.csv"));
        form->startRecording(recorded);
        poll();
        // The frequency rule fails and the duty cycle rule passes. This makes sure that the panels
        // are compared while a limit is in fact broken.
        QCOMPARE(form->limitsModel().failing(), 1u);
        QCOMPARE(grid->grab().toImage(), before);
        // Ends the recording before the file is read, so that its rows are all written.
        form->stopRecording();
        const QList<QByteArray> rows = fileBytes(recorded).split('\n');
        // The heading, 24 lines from the single poll made while recording, and the empty piece
        // split() leaves after the last line break: 26 in all.
        QCOMPARE(rows.size(), 1 + 24 + 1);
        // The rows end in "\r\n"; splitting at "\n" leaves the "\r" in place.
        QCOMPARE(rows[0], QByteArray("time,card,line,pin,duty,frequency,low,high,duty_percent,"
                                     "frequency_hz,low_s,high_s\r"));
    }

private:
    void write(const QString& text) { writeInPlace(path, text); }

    void poll() {
        // The clock moves before the poll, so the first poll of a test is at 12:00:01, the second
        // at 12:00:02.
        wall += std::chrono::seconds(1);
        form->pollLines();
    }

    LimitsWindow* limitsWindow() const {
        // Null until the window has first been requested. table() and summary() use it unchecked.
        return form->findChild<LimitsWindow*>(QStringLiteral("limitsWindow"));
    }
    QTableWidget* table() const {
        return limitsWindow()->findChild<QTableWidget*>(QStringLiteral("limitsTable"));
    }
    QString summary() const {
        return limitsWindow()->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text();
    }
    QStringList rowTexts(int row) const {
        QStringList texts;
        for (int column = 0; column < table()->columnCount(); ++column) {
            // Needs an item in every cell, also in those still empty before the first poll.
            texts << table()->item(row, column)->text();
        }
        return texts;
    }
    // The summary in the label, the title and the table's description.
    void checkSummary(const QString& expected) const {
        // A failed QCOMPARE leaves this helper, not the test that called it; the failure is
        // recorded all the same.
        QCOMPARE(summary(), expected);
        QCOMPARE(limitsWindow()->windowTitle(),
                 QStringLiteral("Limits: bench.limits, ") + expected);
        QCOMPARE(accessibleText(limitsWindow(), QAccessible::Name), limitsWindow()->windowTitle());
        QCOMPARE(accessibleText(table(), QAccessible::Description), expected);
    }

    std::unique_ptr<MeasurementWindow> form;
    // One folder for the whole run, removed with the test object; cleanup() has destroyed the
    // form, and with it any open file, by then.
    QTemporaryDir folder;
    QString path;
    // Set back to 1250 in init(), so that a test ending at 1300 does not affect the next.
    uint32_t line20Period = 1250;
    std::chrono::system_clock::time_point wall;
    LocalZone zone;
};

QTEST_MAIN(tst_VantrelLimits)
#include "tst_VantrelLimits.moc"
