// The debug log window: its name, showing and hiding it from the output
// window while it keeps growing, its newest line in view, saving it, its view
// built when first needed, and its menu.
#include "fake/FakeKestly.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "tests/ostrine/ui/OstrineWindowsFixture.h"

#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using ostrine::DebugLogWindow;

// QObject has to stay the first base, as moc requires. The fixture is inherited privately and
// brings both windows and the pointers to their controls.
class tst_OstrineDebugLog : public QObject, private OstrineWindowsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    // When a control is missing, the failed check keeps the test function from running, so it
    // never follows a null pointer.
    void init() { QVERIFY(createOnOneCard()); }
    void cleanup() { destroy(); }

    void logViewIsNamed() {
        // The view doesn't exist before the first show or line, and logView() would give null
        // here.
        debugLog->show();
        QCOMPARE(logView()->accessibleName(), QString("Debug Log"));
    }

    void logWindowShowsHidesAndKeepsGrowing() {
        // Turns null if closing or Escape destroys the window instead of hiding it.
        QPointer<DebugLogWindow> guard(debugLog.get());
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());
        QVERIFY(!debugLog->isModal());
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());

        updateButton->click();
        QCOMPARE(logLines().size(), 6);
        QVERIFY(debugLog->close());
        QVERIFY(guard);
        QVERIFY(debugLog->isHidden());
        QVERIFY(!debugLog->testAttribute(Qt::WA_QuitOnClose));

        updateButton->click();
        QCOMPARE(logLines().size(), 12);
        // Index 6 is the first line of the second update, which was logged while the window was
        // hidden.
        QCOMPARE(logLines().value(6), QString("Card[0]"));
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());

        // The key press needs the log to be the active window, which takes a moment after showing.
        QVERIFY(QTest::qWaitForWindowActive(debugLog.get()));
        QTest::keyClick(debugLog.get(), Qt::Key_Escape);
        QVERIFY(debugLog->isHidden());
        QVERIFY(guard);
    }

    void logShowsTheNewestLineFromItsStart() {
        // A failed check leaves the lambda but not the test. A maximum above 0 proves that the
        // text is long enough to scroll; otherwise value and maximum could both be 0 and agree by
        // chance.
        const auto showsNewestLineFromItsStart = [&](int newestLine) {
            QVERIFY(QTest::qWaitForWindowExposed(debugLog.get()));
            QTRY_COMPARE(logView()->verticalScrollBar()->value(),
                         logView()->verticalScrollBar()->maximum());
            QVERIFY(logView()->verticalScrollBar()->maximum() > 0);
            QCOMPARE(logView()->horizontalScrollBar()->value(), 0);
            QCOMPARE(logView()->textCursor().blockNumber(), newestLine);
            QCOMPARE(logView()->textCursor().positionInBlock(), 0);
        };
        for (int update = 0; update < 4; ++update) {
            updateButton->click();
        }
        debugLogButton->click();
        // Lines are numbered from 0: four updates of six lines end at 23, and six updates end at
        // 35.
        showsNewestLineFromItsStart(23);

        // Shown, the log follows its newest lines.
        updateButton->click();
        QTRY_COMPARE(logView()->verticalScrollBar()->value(),
                     logView()->verticalScrollBar()->maximum());
        QCOMPARE(logView()->horizontalScrollBar()->value(), 0);

        debugLog->close();
        updateButton->click();
        debugLogButton->click();
        showsNewestLineFromItsStart(35);
    }

    void saveAsWritesTheLogAsItStands() {
        updateButton->click();
        // The micro sign lies outside ASCII, so the comparison below also proves that the file is
        // written as UTF-8.
        debugLog->appendLine(QString::fromUtf8("C4 & C5: period 1250 \u00b5s"));
        QTemporaryDir folder;
        const QString path = folder.filePath("log.txt");

        // An empty string means success; otherwise the result is an error text, as the last check
        // expects for a folder that doesn't exist.
        QCOMPARE(debugLog->saveAs(path), QString());

        QFile file(path);
        // Opened without text mode, so the bytes are compared as they are in the file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Every line, the last too, ends with a line end.
        QCOMPARE(saved, logView()->toPlainText().toUtf8() + '\n');
        QVERIFY(saved.endsWith(QString::fromUtf8("1250 \u00b5s\n").toUtf8()));
        // Six lines of the update and the added one give seven line ends.
        QCOMPARE(saved.count('\n'), logLines().size());
        QVERIFY(!debugLog->saveAs("/nonexistent-folder/log.txt").isEmpty());
    }

    // A hidden log that no line has reached has no view yet; the first line
    // or the first show builds it, with everything that came before.
    void logViewIsBuiltWhenFirstNeeded() {
        QTemporaryDir folder;
        // Takes both ways to the view in turn: a line before the show, or the show alone. The
        // window is made inside the loop, so each round starts without a view.
        for (const bool lineFirst : {true, false}) {
            DebugLogWindow fresh;
            QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") == nullptr);
            const QString emptyPath = folder.filePath("empty.txt");
            // Saving a log without lines succeeds and writes an empty file, with no lone line end,
            // and must not build the view. The second round writes over the first round's file.
            QCOMPARE(fresh.saveAs(emptyPath), QString());
            QFile empty(emptyPath);
            QVERIFY(empty.open(QIODevice::ReadOnly));
            QCOMPARE(empty.readAll(), QByteArray());
            QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") == nullptr);

            if (lineFirst) {
                fresh.appendLine("first");
                QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") != nullptr);
            }
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            auto* view = fresh.findChild<QPlainTextEdit*>("logView");
            QVERIFY(view != nullptr);
            QVERIFY(view->isVisible());
            // The view fills the window although it was added after the window was made.
            QCOMPARE(view->geometry(), fresh.rect());
            QCOMPARE(view->toPlainText(), lineFirst ? QString("first") : QString());
            fresh.appendLine("second");
            QCOMPARE(view->toPlainText().split('\n').constLast(), QString("second"));
        }
    }

    void logMenuOffersSaveAs() {
        debugLog->show();
        QVERIFY(QTest::qWaitForWindowExposed(debugLog.get()));
        // Emitting the signal stands in for a right click. The handler must return while the menu
        // is still open; one that waited for a choice would block the test here.
        emit logView()->customContextMenuRequested(QPoint(5, 5));

        auto* menu = debugLog->findChild<QMenu*>("logMenu");
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().constLast()->text(), QString::fromUtf8("Save &As\u2026"));
        // Closes the popup so that it doesn't stay open past this test.
        menu->close();
    }
};

QTEST_MAIN(tst_OstrineDebugLog)
#include "tst_OstrineDebugLog.moc"
