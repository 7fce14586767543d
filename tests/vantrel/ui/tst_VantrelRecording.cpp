// The measurement window's recording: every poll's rows in the file, the
// recording window, the ways a recording ends, and a file that cannot be
// written.
#include "fake/FakeKestly.h"
#include "support/MessageBoxCatcher.h"
#include "support/SaveDialogTyper.h"
#include "support/ScriptedLine.h"
#include "vantrel/logic/Recording.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/RecordingWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>

namespace {

using vantrel::MeasurementWindow;
using vantrel::RecordingWindow;

// A file that cannot be opened gives an empty array, so the caller's comparison fails instead of
// the read. Opened without the Text flag, so "\r\n" comes back as it was written.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test starts with a window that has two scripted cards, is already started and has its poll
// timer stopped. Time passes only when a test moves `now`, and rows are written only when it calls
// pollLines(). The two clocks are separate: the tick clock gives the recording window's elapsed
// time, the wall clock the time in each row. Results are checked in the file on disk, in the
// recording window's labels and in the caught message boxes.
class tst_VantrelRecording : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        fake::script().numCards = 2;
        for (int i = 0; i < 2; ++i) {
            fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                     "Card " + std::to_string(i), std::nullopt, 0};
        }
        fake::script().answer = [](const fake::Call& call) { return lineCount(call.offset); };
        // Qt Test runs all the test functions on one object, so the time an earlier test reached
        // has to be taken back.
        now = std::chrono::milliseconds(0);
        form = std::make_unique<MeasurementWindow>();
        // The clock reads `now` at each call, so a test moves time by adding to the member.
        form->setTickClock([this] { return now; });
        // A fixed time, 2024-05-01 12:00:00 UTC. Rows of different polls therefore carry the same
        // time, even when `now` has moved on.
        form->setWallClock(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1714564800)); });
        QVERIFY(folder.isValid());
        path = folder.filePath(QStringLiteral("lines.csv"));
        // Polls before the first Start read nothing, so the window is started here. The timer is
        // stopped at once, which leaves pollLines() calls as the one source of rows.
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        form->findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
    }
    // Does nothing when the test has already destroyed the window itself.
    void cleanup() { form.reset(); }

    void everyPollInTheFileAndTheWindowShowsIt() {
        form->startRecording(path);
        auto* window = form->findChild<RecordingWindow*>(QStringLiteral("recordingWindow"));
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        // These polls run at 1000, 2000 and 3000 ms, and the one after the card change at 64000
        // ms. Counted from the first poll, that is 63 seconds, or 0:01:03.
        for (int poll = 1; poll <= 3; ++poll) {
            now += std::chrono::milliseconds(1000);
            form->pollLines();
        }
        // A card change: the rows carry the card.
        form->findChild<QComboBox*>(QStringLiteral("cardCombo"))->setCurrentIndex(1);
        now += std::chrono::milliseconds(61000);
        form->pollLines();

        // Read while the recording is still running, so rows must reach the file with their poll
        // and not at the stop. The split gives the header, 4 * 24 rows and an empty piece after
        // the last line break: 98 in all.
        const QList<QByteArray> rows = fileBytes(path).split('\n');
        QCOMPARE(rows.size(), 1 + 4 * 24 + 1);
        QVERIFY(rows[1].startsWith("2024-05-01T12:00:00.000Z,0,0,A0,50.00%,1 MHz,"));
        // Rows 1 to 24 are the first poll, 25 to 48 the second and 49 to 72 the third, so row 72
        // is the third poll's last line and row 73 the first line after the card change.
        QVERIFY(rows[72].startsWith("2024-05-01T12:00:00.000Z,0,23,C7,"));
        QVERIFY(rows[73].startsWith("2024-05-01T12:00:00.000Z,1,0,A0,"));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("samplesLabel"))->text(),
                 QStringLiteral("96"));
        // From the first poll, a second after the start, to the last.
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("timeLabel"))->text(),
                 QStringLiteral("0:01:03"));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("sizeLabel"))->text(),
                 RecordingWindow::sizeText(QFileInfo(path).size()));
    }

    // Before the first poll the file holds its header: the window counts it,
    // and its clock starts with the first poll.
    void windowShowsTheHeaderBeforeTheFirstPoll() {
        form->startRecording(path);
        auto* window = form->findChild<RecordingWindow*>(QStringLiteral("recordingWindow"));
        QVERIFY(window != nullptr);
        const qint64 header = QFileInfo(path).size();
        QVERIFY(header > 0);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("sizeLabel"))->text(),
                 RecordingWindow::sizeText(header));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("samplesLabel"))->text(),
                 QStringLiteral("0"));

        // The first poll comes at 700 ms and shows 0:00:00; the second, at 1700 ms, is 1000 ms
        // after it and shows 0:00:01.
        now += std::chrono::milliseconds(700);
        form->pollLines();
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("timeLabel"))->text(),
                 QStringLiteral("0:00:00"));
        now += std::chrono::milliseconds(1000);
        form->pollLines();
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("timeLabel"))->text(),
                 QStringLiteral("0:00:01"));
    }

    // "Record All Lines..." asks for the file; a name typed without an
    // ending gets the chosen format's.
    void typedNameGetsTheFormatsEnding_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("no ending: CSV") << "typed" << QString() << "typed.csv";
        QTest::newRow("no ending, JSON Lines chosen")
            << "typed" << QStringLiteral("JSON Lines (*.jsonl)") << "typed.jsonl";
        // An ending in capitals counts as the name's own, so no second ".csv" is added.
        QTest::newRow("its own ending") << "typed.CSV" << QString() << "typed.CSV";
    }
    void typedNameGetsTheFormatsEnding() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        // A folder of its own: no file of an earlier row is offered.
        QTemporaryDir own;
        {
            // Made before the action is triggered, as the dialog opens and closes inside
            // trigger(). The block ends the typer's life before the polls.
            SaveDialogTyper typer(own.path(), typed, filter);
            form->findChild<QAction*>(QStringLiteral("recordAllLinesAction"))->trigger();
            QVERIFY(typer.typed());
            QCOMPARE(typer.dialogTitle(), QStringLiteral("Record All Lines"));
        }
        QVERIFY(form->recording() != nullptr);
        QCOMPARE(QString::fromStdString(form->recording()->path()), own.filePath(file));
        // One poll gives the file rows, and the recording is stopped before its contents are read.
        form->pollLines();
        form->stopRecording();
        const QByteArray bytes = fileBytes(own.filePath(file));
        // The format is told from the content, not just the name: JSON Lines opens with an object,
        // CSV with its header. "typed.CSV" does not end in ".jsonl" and so goes the CSV way.
        QVERIFY(file.endsWith(QLatin1String(".jsonl")) ? bytes.startsWith("{")
                                                       : bytes.startsWith("time,card,line"));
    }

    void eachWayOfStoppingLeavesACompleteFile_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("stop button") << 0;
        QTest::newRow("recording window closed") << 1;
        QTest::newRow("measurement window closed") << 2;
        QTest::newRow("program quit") << 3;
    }
    void eachWayOfStoppingLeavesACompleteFile() {
        QFETCH(int, way);
        form->startRecording(path);
        form->pollLines();
        form->pollLines();
        auto* window = form->findChild<RecordingWindow*>(QStringLiteral("recordingWindow"));
        // The spy keeps its own list of signals, so count() still works after the last case has
        // destroyed the window. The `window` pointer must not be used after that.
        QSignalSpy stops(window, &RecordingWindow::stopRequested);

        switch (way) {
        case 0:
            window->findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
            break;
        case 1:
            window->close();
            break;
        case 2:
            form->close();
            break;
        default:
            // Destroying the window with a recording running stands for the program's quit.
            form.reset();
            break;
        }

        if (form) {
            QVERIFY(form->recording() == nullptr);
            // A poll after the stop must add no rows; the line count below would show them.
            form->pollLines();
        }
        // Stopping may involve both the button and the window's closing, yet the request must not
        // be sent twice. Ways that do not start at the recording window may send none.
        QVERIFY(stops.count() <= 1);
        const QByteArray bytes = fileBytes(path);
        // The header and two polls of 24 rows are 49 lines. The file also has to end in a line
        // break, so the last row is whole.
        QCOMPARE(bytes.count('\n'), 1 + 2 * 24);
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void aFileThatCannotBeWrittenStopsWithOneMessage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("removeFolder");
        QTest::addColumn<QString>("reason");
        // On Linux each write to this device fails as if the disk were full, which gives a write
        // error without filling one.
        QTest::newRow("full device")
            << QStringLiteral("/dev/full") << false << QStringLiteral("No space left on device");
        QTest::newRow("folder removed") << QStringLiteral("run/lines.jsonl") << true
                                        << QStringLiteral("No such file or directory");
    }
    void aFileThatCannotBeWrittenStopsWithOneMessage() {
        QFETCH(QString, file);
        QFETCH(bool, removeFolder);
        QFETCH(QString, reason);
        // An absolute path is kept, so /dev/full stays itself; "run/lines.jsonl" is placed in the
        // temporary folder, where the next line makes "run".
        const QString target = QDir::isAbsolutePath(file) ? file : folder.filePath(file);
        QDir().mkpath(QFileInfo(target).path());
        MessageBoxCatcher boxes;
        // The same polls without a recording, for the card calls they make.
        form->pollLines();
        fake::calls().clear();
        form->pollLines();
        form->pollLines();
        // A copy, as the fake's own list is cleared before the polls it is compared with.
        const std::vector<fake::Call> unrecorded = fake::calls();

        // The full device takes not even CSV's header; the folder goes after
        // the first poll.
        form->startRecording(target);
        if (removeFolder) {
            QCOMPARE(boxes.count(), 0);
            form->pollLines();
            // Unix lets an open file be removed and still written through its handle, so "No such
            // file or directory" can only come from going back to the path.
            QVERIFY(QDir(QFileInfo(target).path()).removeRecursively());
        }
        fake::calls().clear();
        // Two polls, so that the second shows a stopped recording neither tries again nor opens
        // another box.
        form->pollLines();
        form->pollLines();

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Recording to \"%1\" stopped: %2.")
                                        .arg(QDir::toNativeSeparators(target), reason));
        QVERIFY(form->recording() == nullptr);
        // Both a destroyed and a hidden recording window are accepted.
        QVERIFY(form->findChild<RecordingWindow*>(QStringLiteral("recordingWindow")) == nullptr ||
                !form->findChild<RecordingWindow*>(QStringLiteral("recordingWindow"))->isVisible());
        // Losing the file must not disturb the reading: the card calls are the same as in the two
        // polls without a recording.
        QVERIFY(fake::calls() == unrecorded);
        // Three polls ran before the recording and two after it failed, which makes 5; the removed
        // folder's row has one more in between. The history keeps the polls whose rows were lost.
        QCOMPARE(form->session()->history().size(), removeFolder ? 6u : 5u);
    }

    void aFileThatCannotBeMadeSaysSoAtOnce() {
        MessageBoxCatcher boxes;
        const QString missing = folder.filePath(QStringLiteral("gone/lines.csv"));

        // The folder "gone" does not exist, so the message has to come from the start itself, with
        // no poll run.
        form->startRecording(missing);

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Recording to \"%1\" stopped: No such file or directory.")
                     .arg(QDir::toNativeSeparators(missing)));
        QVERIFY(form->recording() == nullptr);
    }

    void recordingWindowTexts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("one KiB") << qint64(1024) << QStringLiteral("1.0 KiB");
        QTest::newRow("MiB") << qint64(5 * 1024 * 1024 + 512 * 1024) << QStringLiteral("5.5 MiB");
        // Starting from qint64(3) keeps the product in 64 bits; 3 GiB does not fit into an int.
        QTest::newRow("GiB") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3.0 GiB");
    }
    void recordingWindowTexts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(RecordingWindow::sizeText(bytes), text);
        // 3723999 ms is 1 h, 2 min, 3 s and 999 ms. The rest is cut off, not rounded up to
        // 1:02:04.
        QCOMPARE(RecordingWindow::durationText(std::chrono::milliseconds(3723999)),
                 QStringLiteral("1:02:03"));
    }

private:
    std::unique_ptr<MeasurementWindow> form;
    std::chrono::milliseconds now{0};
    // Shared by all tests of the run, so lines.csv may be left from an earlier one. The exact line
    // counts hold only because a new recording starts the file afresh.
    QTemporaryDir folder;
    QString path;
};

QTEST_MAIN(tst_VantrelRecording)
#include "tst_VantrelRecording.moc"
