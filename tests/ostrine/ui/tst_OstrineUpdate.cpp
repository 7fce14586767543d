// The output window's update: the card calls and log lines it makes from the
// controls, the summary and colour it reports, Enter pressing it, the updates
// that stop before writing, pulse text that is not a number and a failing
// write.
#include "fake/FakeKestly.h"
#include "ostrine/logic/FlashFade.h"
#include "ostrine/ui/OutputWindow.h"
#include "support/MessageBoxCatcher.h"
#include "tests/ostrine/ui/OstrineWindowsFixture.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using ostrine::OutputWindow;

class tst_OstrineUpdate : public QObject, private OstrineWindowsFixture {
    Q_OBJECT

private slots:
    // The error box is expected to carry this name as its title.
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    void init() { QVERIFY(createOnOneCard()); }
    void cleanup() { destroy(); }

    void startingUpdateLogsAndFlashesGreen() {
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        // Old text in the label shows that the update replaces it.
        statusLabel->setText("left over");
        QTest::mouseClick(updateButton, Qt::LeftButton);

        // One line names the card and five follow for the writes, in the order they are made. The
        // period is logged in hex, 1250 being 4E2, and as a frequency: 1250 steps of 8 ns are 10
        // µs, which is 100 kHz.
        const QStringList expected{
            "Card[0]",
            "I/O +3 < 80\tAll ports output",
            "Mem +1500 < 00000000\tTurn off all advanced features",
            "Mem +64 < 000004E2\tMCS Frequency 100 kHz",
            "Mem +68 < 00000000\tMCS Count 0",
            "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5"};
        QCOMPARE(logLines(), expected);
        const QString summary("Generated 3 pulses, 1250/0, on pin C4 & C5");
        QCOMPARE(statusLabel->text(), summary);
        QCOMPARE(finished.count(), 1);
        // The signal carries the summary first and the flash colour second.
        QCOMPARE(finished.at(0).at(0).toString(), summary);
        QCOMPARE(finished.at(0).at(1).value<QColor>(), QColor(0, 255, 0));
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(window->flashFade().colour(), ostrine::kFlashGreen);
        QVERIFY(statusBar->autoFillBackground());
        QCOMPARE(statusColor(), QColor(0, 255, 0));
        QCOMPARE(flashCounter(), 256);
        QVERIFY(flashTimer->isActive());
    }

    // Moves every control the update reads away from its start, so that a value taken from the
    // wrong place shows in the log.
    void updateReadsTheControls() {
        fake::script().numCards = 2;
        fake::script().cards[1] = fake::CardInfo{true, 0x1A, "Second", {}, 0};
        QVERIFY(create());
        // Drops the calls made while the windows were built, since the loop at the end expects
        // card 1 in each call that is left.
        fake::calls().clear();
        cardCombo->setCurrentIndex(1);
        pinCombo->setCurrentIndex(1);
        // A leading dollar sign marks hex, so $20 is 32 pulses, as the summary below confirms.
        pulseCountEdit->setText("$20");
        selectCheck->setChecked(true);
        ctrlCheck->setChecked(true);
        directionCheck->setChecked(true);
        periodSlider->setValue(65535);
        countSlider->setValue(-1);
        updateButton->click();

        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QString("Card[1]"));
        QCOMPARE(lines[2], QString("Mem +1700 < 00000000\tTurn off all advanced features"));
        // 65535 steps of 8 ns are 524.28 µs, which gives 1.907 kHz.
        QCOMPARE(lines[3], QString("Mem +64 < 0000FFFF\tMCS Frequency 1.90737773708705 kHz"));
        // A negative count is written as a 32-bit two's complement value, so -1 becomes FFFFFFFF.
        QCOMPARE(lines[4], QString("Mem +68 < FFFFFFFF\tMCS Count -1"));
        QCOMPARE(lines[5],
                 QString("Mem +60 < 0000007C\tEnable MotorControl outputs on bits C6 & C7"));
        QCOMPARE(statusLabel->text(), QString("Generated 32 pulses, 65535/-1, on pin C6 & C7"));
        for (const fake::Call& call : fake::calls()) {
            QCOMPARE(call.card, 1);
        }
    }

    // An update shows as five writes. Where the Debug Log button takes the key instead, there are
    // no writes and the log opens.
    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("logShown");
        QTest::newRow("pulse count edit") << "pulseCountEdit" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("keypad enter") << "pulseCountEdit" << int(Qt::Key_Enter) << 5 << false;
        QTest::newRow("card list") << "cardCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("pin list") << "pinCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("slider") << "countSlider" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("check box") << "selectCheck" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("update button") << "updateButton" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("focused debug log button takes it")
            << "debugLogButton" << int(Qt::Key_Return) << 0 << true;
    }

    void enterPressesTheDefaultButton() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, writes);
        QFETCH(bool, logShown);
        auto* widget = window->findChild<QWidget*>(target);
        QVERIFY(widget != nullptr);
        fake::calls().clear();
        // The two Enter keys are different key codes, and the keypad's one also comes with the
        // keypad modifier, as from a real keyboard.
        QTest::keyClick(widget, static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(countWrites(), writes);
        QCOMPARE(debugLog->isVisible(), logShown);
    }

    // No card, no pin pair or no pulses: the update only clears the status
    // text, writes nothing and says it stopped.
    void updateStopsSilently_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pin");
        QTest::addColumn<QString>("pulses");
        QTest::newRow("no cards") << 0 << 0 << "3";
        // Index -1 clears the selection in a combo box.
        QTest::newRow("no pin pair") << 1 << -1 << "3";
        QTest::newRow("no pulses") << 1 << 0 << "0";
        // 65536 is 10000 in hex. Its low 16 bits are zero, so it counts as no pulses although the
        // text is a valid number.
        QTest::newRow("no pulses in the low 16 bits") << 1 << 0 << "65536";
    }

    void updateStopsSilently() {
        QFETCH(int, cards);
        QFETCH(int, pin);
        QFETCH(QString, pulses);
        fake::script().numCards = cards;
        QVERIFY(create());
        QCOMPARE(cardCombo->count(), cards);
        // The first card is selected when there is one. With no cards the expression gives -1,
        // which is no selection.
        QCOMPARE(cardCombo->currentIndex(), cards - 1);
        pinCombo->setCurrentIndex(pin);
        pulseCountEdit->setText(pulses);
        statusLabel->setText("left over");
        // Building the window may already have called the card, so the record is emptied before
        // the update is judged.
        fake::calls().clear();
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        updateButton->click();
        QVERIFY(statusLabel->text().isEmpty());
        QVERIFY(fake::calls().empty());
        QVERIFY(logLines().isEmpty());
        QVERIFY(!flashTimer->isActive());
        QVERIFY(!statusBar->autoFillBackground());
        // A silent stop still sends updateStopped, so a listener learns that the update is over.
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(finished.count(), 0);
    }

    void pulseTextThatIsNoIntegerShowsTheErrorBox_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "1.5";
        // Digits alone are not enough: the number must also fit in 32 bits.
        QTest::newRow("beyond 32 bits") << "99999999999";
    }

    // Unlike a silent stop, a text that cannot be read sends neither signal. The status text is
    // still cleared, and the card is not called.
    void pulseTextThatIsNoIntegerShowsTheErrorBox() {
        QFETCH(QString, text);
        pulseCountEdit->setText(text);
        statusLabel->setText("left over");
        fake::calls().clear();
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        // In place before the click, because the box opens while the click is being handled.
        MessageBoxCatcher catcher;
        QTest::mouseClick(updateButton, Qt::LeftButton);

        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.last().title, QString("Ostrine"));
        // The message quotes the text as typed, so an empty edit gives a pair of quotes with
        // nothing between them.
        QCOMPARE(catcher.last().text, "'" + text + "' is not a valid integer value");
        QVERIFY(fake::calls().empty());
        QVERIFY(logLines().isEmpty());
        QVERIFY(statusLabel->text().isEmpty());
        QVERIFY(!flashTimer->isActive());
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(finished.count(), 0);

        // The window stays usable.
        pulseCountEdit->setText("3");
        updateButton->click();
        QCOMPARE(countWrites(), 5);
        QCOMPARE(finished.count(), 1);
    }

    void failingWriteFlashesRed() {
        // Fails the write at this offset and leaves the others to succeed.
        fake::script().writeStatusAt[0x68] = 0x1F;
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        updateButton->click();
        QCOMPARE(logLines().value(4), QString("Error 1F on Mem +68 < 00000000\tMCS Count 0"));
        // One failed write is enough to make the whole update count as failed.
        const QString summary("Failed to generate 3 pulses, 1250/0, on pin C4 & C5");
        QCOMPARE(statusLabel->text(), summary);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), summary);
        QCOMPARE(finished.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(statusColor(), QColor(255, 0, 0));
    }
};

QTEST_MAIN(tst_OstrineUpdate)
#include "tst_OstrineUpdate.moc"
