// The measurement window's polls: which card and registers a poll reads, the
// readings it shows, a steady poll that changes nothing on screen, the timer
// that drives the polls, a poll that fails and a poll before the first Start.
#include "fake/FakeKestly.h"
#include "support/MessageBoxCatcher.h"
#include "support/PaintCounter.h"
#include "tests/vantrel/ui/MeasurementWindowFixture.h"
#include "vantrel/ui/LabeledEdit.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using vantrel::LabeledEdit;
using vantrel::MeasurementWindow;

namespace {

// Counts the three read functions in the fake's call log since that log was last cleared. Mapping
// and write calls are left out, so a difference between two counts can be set against a number of
// polls.
std::size_t countReads() {
    return static_cast<std::size_t>(
        std::count_if(fake::calls().begin(), fake::calls().end(), [](const fake::Call& call) {
            return call.fn == fake::Fn::RelInPortB || call.fn == fake::Fn::RelInPort ||
                   call.fn == fake::Fn::RelInPortL;
        }));
}

} // namespace

// Before each test the fixture opens a window on the fake card library, and after it the window is
// closed. Tests that look at a single poll press Start, stop the poll timer and call pollLines()
// themselves, so no timer poll can mix in. The others leave the timer running and watch
// linesPolled or the message box catcher. The fake both answers the register reads and logs them.
class tst_VantrelPolling : public QObject, private MeasurementWindowFixture {
    Q_OBJECT

private slots:
    // The error boxes' titles are compared with this name, so it is set before the first window
    // opens.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(kAppTitle); }

    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // A combo box without a selection has index -1. The row without cards therefore expects a full
    // set of reads with card -1, not a poll that reads nothing.
    void pollReadsWithTheListsCurrentIndex_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("card");
        QTest::newRow("first card") << 2 << 0 << 0;
        QTest::newRow("card picked after start") << 3 << 2 << 2;
        QTest::newRow("no cards") << 0 << -1 << -1;
    }
    void pollReadsWithTheListsCurrentIndex() {
        QFETCH(int, cards);
        QFETCH(int, pick);
        QFETCH(int, card);
        // The cards are scripted before `fresh` is built, so that it finds this row's number of
        // them. The fixture's own window was opened earlier and is not used here.
        fake::Reset();
        scriptCards(cards);
        MeasurementWindow fresh;
        startStopButton(fresh)->click();
        // Stopped before the test returns to the event loop, so no timer poll adds reads to those
        // counted below.
        pollTimer(fresh)->stop();
        // Picked after Start on purpose: the poll has to take the list's index at the time it
        // runs, not the one Start saw.
        cardCombo(fresh)->setCurrentIndex(pick);
        fake::calls().clear();

        fresh.pollLines();

        QCOMPARE(fresh.cardNumber(), card);
        const std::vector<fake::Call>& calls = fake::calls();
        // 24 lines with five reads each.
        QCOMPARE(calls.size(), 120u);
        const uint32_t offsets[] = {0x30, 0x34, 0x1C, 0x20, 0x24};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const uint32_t line = static_cast<uint32_t>(i / 5);
            QCOMPARE(calls[i].card, card);
            QCOMPARE(calls[i].offset, (line + 1) * 0x100 + offsets[i % 5]);
            QCOMPARE(calls[i].fn, i % 5 == 2 ? fake::Fn::RelInPortL : fake::Fn::RelInPort);
        }
    }

    void pollShowsEveryLineItsOwnReadings() {
        // Line n's period is (n + 1) * 125 counts: 1 MHz / (n + 1).
        fake::script().answer = [](const fake::Call& call) -> uint32_t {
            return (call.offset & 0xFF) == 0x1C ? (call.offset >> 8) * 125 : 1;
        };
        startStopButton(*form)->click();
        pollTimer(*form)->stop();

        form->pollLines();

        QCOMPARE(reading(*form, 0, "frequencyEdit"), QStringLiteral("1 MHz"));
        QCOMPARE(reading(*form, 1, "frequencyEdit"), QStringLiteral("500 KHz"));
        QCOMPARE(reading(*form, 2, "frequencyEdit"), QStringLiteral("333.333 KHz"));
        QCOMPARE(reading(*form, 23, "frequencyEdit"), QStringLiteral("41.667 KHz"));
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(reading(*form, k, "dutyCycleEdit"), QStringLiteral("50.00%"));
            QCOMPARE(reading(*form, k, "highPulseEdit"), QString::fromUtf8("8\u00b5s"));
        }
    }

    void steadyPollSetsNoTextAndPaintsNothing() {
        // A hidden window gets no paint events, so without a shown and exposed one the zero paints
        // below would prove nothing.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        startStopButton(*form)->click();
        pollTimer(*form)->stop();
        // The first poll fills the boxes. Its paints are worked off before the spies and counters
        // are attached, so they see the second poll alone.
        form->pollLines();
        QCoreApplication::processEvents();

        const QList<LabeledEdit*> edits = linePanelGrid(*form)->findChildren<LabeledEdit*>();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        std::vector<PaintCounter*> paints;
        for (LabeledEdit* edit : edits) {
            // QSignalSpy can be neither copied nor moved, hence the pointers in the vector.
            spies.push_back(std::make_unique<QSignalSpy>(edit, &QLineEdit::textChanged));
            paints.push_back(new PaintCounter(edit));
        }

        form->pollLines();
        // A widget's update() only queues a paint, so the queue has to run before the counters are
        // read.
        QCoreApplication::processEvents();

        for (std::size_t i = 0; i < spies.size(); ++i) {
            QCOMPARE(spies[i]->count(), 0);
            QCOMPARE(paints[i]->paints, 0);
        }
    }

    void timerPollsThePanelsOnItsOwn() {
        // Attached before Start so that even the first timer poll is seen; wait() returns as soon
        // as one signal arrives.
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);
        startStopButton(*form)->click();

        QVERIFY(polled.wait(5000));

        QCOMPARE(reading(*form, 23, "dutyCycleEdit"), QStringLiteral("- -"));
        startStopButton(*form)->click();
    }

    void failingPollShowsTheErrorBox() {
        form->setTickClock(
            []() -> std::chrono::milliseconds { throw std::runtime_error("clock failed"); });
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);
        startStopButton(*form)->click();
        // The callback runs while the box is open. It stops the timer there, as the clock would
        // throw again at the next poll and a later box would spoil the count of one.
        MessageBoxCatcher catcher([this] { pollTimer(*form)->stop(); });

        QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 1, 5000);

        QCOMPARE(catcher.last().title, kAppTitle);
        QCOMPARE(catcher.last().text, QStringLiteral("clock failed"));
        // The exception leaves the poll before linesPolled is emitted.
        QCOMPARE(polled.count(), 0);
        // The window goes on.
        startStopButton(*form)->click();
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Stop Reading"));
        startStopButton(*form)->click();
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Start Reading"));
    }

    // While a message box is open, the timer polls on, whether a poll opened
    // the box (a recording it could not write, a poll that failed) or another
    // control did. The timer polls every 10 ms here; the box stays open for
    // 300 ms.
    void pollingGoesOnWhileAMessageBoxIsOpen_data() {
        // The number selects the case in the switch below that gets the box opened.
        QTest::addColumn<int>("opener");
        QTest::newRow("recording stopped, opened by a poll") << 0;
        QTest::newRow("failed poll, opened by a poll") << 1;
        QTest::newRow("bad register text, opened by a button") << 2;
    }
    void pollingGoesOnWhileAMessageBoxIsOpen() {
        QFETCH(int, opener);
        startStopButton(*form)->click();
        pollTimer(*form)->setInterval(10);
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);
        qsizetype pollsWhileOpen = 0;
        std::size_t readsWhileOpen = 0;
        // Both counts are taken when the box opens and again 300 ms later. qWait() runs the event
        // loop, so the timer can fire meanwhile, and the differences hold just the polls made
        // under the open box. The timer is stopped last, so nothing polls once the figures are
        // taken.
        MessageBoxCatcher catcher([&] {
            const qsizetype polls = polled.count();
            const std::size_t reads = countReads();
            QTest::qWait(300);
            pollsWhileOpen = polled.count() - polls;
            readsWhileOpen = countReads() - reads;
            pollTimer(*form)->stop();
        });

        // Declared outside the switch, so the folder still exists while the test waits for the
        // box.
        QTemporaryDir folder;
        switch (opener) {
        case 0: {
            // The file removed: the next poll's write fails the recording.
            const QString path = folder.filePath(QStringLiteral("lines.csv"));
            form->startRecording(path);
            QVERIFY(QFile::remove(path));
            break;
        }
        case 1:
            // std::exchange returns the old value, so the first call throws and later ones return
            // a real time. A clock that kept failing would keep linesPolled silent, and the polls
            // under the box could not be counted.
            form->setTickClock([failed = false]() mutable -> std::chrono::milliseconds {
                if (!std::exchange(failed, true)) {
                    throw std::runtime_error("clock failed");
                }
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
            });
            break;
        default:
            edit("offsetEdit")->setText(QStringLiteral("zz"));
            consoleChild<QPushButton>("write8Button")->click();
            break;
        }

        QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 1, 5000);
        // 300 ms at 10 ms each has room for about 30 polls; asking for 5 leaves slack on a slow
        // machine.
        QVERIFY2(pollsWhileOpen >= 5, QByteArray::number(pollsWhileOpen));
        // Each poll counted must have made its 120 reads, so a poll cut short or one that skips
        // lines shows here.
        QCOMPARE(readsWhileOpen, static_cast<std::size_t>(pollsWhileOpen) * 120);
    }

    // A poll that fails while the box of an earlier failed poll is open
    // opens no second box over it.
    void aPollThatKeepsFailingShowsOneBoxAtATime() {
        form->setTickClock(
            []() -> std::chrono::milliseconds { throw std::runtime_error("clock failed"); });
        startStopButton(*form)->click();
        pollTimer(*form)->setInterval(10);
        int boxesOpen = 0;
        // In 200 ms about 20 more polls can fail while the first box is open. Visible message
        // boxes are then counted among the top-level windows, and a second one would make the sum
        // 2.
        MessageBoxCatcher catcher([&] {
            QTest::qWait(200);
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                boxesOpen += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible();
            }
            pollTimer(*form)->stop();
        });

        QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 1, 5000);
        QCOMPARE(boxesOpen, 1);
        QCOMPARE(catcher.last().text, QStringLiteral("clock failed"));
    }

    // Without a Start there is no session: pollLines() returns without a read, without the signal
    // and without a card number.
    void pollBeforeTheFirstStartReadsNothing() {
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);

        form->pollLines();

        QVERIFY(fake::calls().empty());
        QCOMPARE(polled.count(), 0);
        QCOMPARE(form->cardNumber(), -1);
        QVERIFY(form->session() == nullptr);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(tst_VantrelPolling)
#include "tst_VantrelPolling.moc"
