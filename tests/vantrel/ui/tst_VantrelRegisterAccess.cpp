// Register reads and writes from the measurement window's register console:
// the card calls each button makes, the widths they keep, what the access log
// and the data box show, a failed mapping or write, and hex text that is not
// a number.
#include "fake/FakeKestly.h"
#include "support/MessageBoxCatcher.h"
#include "tests/vantrel/ui/MeasurementWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdint>
#include <vector>

// Drives the register console through its buttons and compares what the fake card library was
// asked to do with what the user sees. A click turns the hex text into numbers, maps the card and
// then makes one access of the button's width, and the log gets one line with offset, value and
// status. Reads and writes part ways when the mapping fails: a read is still made, a write is not.
// Text that is not a number ends the click earlier, with a message box and no card call. Each test
// has a new window and sets the script and text boxes before it clicks.
class tst_VantrelRegisterAccess : public QObject, private MeasurementWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(kAppTitle); }

    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void read_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("mapping");
        // The fake's function is stored as an int and cast back in the test, which spares
        // registering the enum as a meta type.
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16-bit") << "read16Button"
                                << "40" << 0x40u << 0x1234u << 0 << int(fake::Fn::RelInPort)
                                << "Mem +40 > 1234 Status: 0000"
                                << "1234";
        // With all bits set the value must stay unsigned on its way to both texts; as a signed
        // number it would be -1.
        QTest::newRow("32-bit all ones")
            << "read32Button"
            << "0" << 0u << 0xFFFFFFFFu << 0 << int(fake::Fn::RelInPortL)
            << "Mem +0 > FFFFFFFF Status: 0000"
            << "FFFFFFFF";
        // 0x12345 has more than 16 bits; the low ones, 0x2345, go to the card and into the log.
        QTest::newRow("offset keeps its low 16 bits")
            << "read8Button"
            << "12345" << 0x2345u << 0x7u << 0 << int(fake::Fn::RelInPortB)
            << "Mem +2345 > 07 Status: 0000"
            << "07";
        // The fake answers a byte read with 0x1AB. The log cuts it to its two digits, AB, while
        // the data box shows 1AB.
        QTest::newRow("8-bit read shows the whole 16-bit result")
            << "read8Button"
            << "1c" << 0x1Cu << 0x1ABu << 0 << int(fake::Fn::RelInPortB)
            << "Mem +1C > AB Status: 0000"
            << "1AB";
        // The status in a read's log line is the mapping's: AA55 is logged although the read
        // itself returned BEEF.
        QTest::newRow("failed mapping still reads")
            << "read16Button"
            << "10" << 0x10u << 0xBEEFu << 0xAA55 << int(fake::Fn::RelInPort)
            << "Mem +10 > BEEF Status: AA55"
            << "BEEF";
    }
    void read() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(uint, offset);
        QFETCH(uint, value);
        QFETCH(int, mapping);
        QFETCH(int, fn);
        QFETCH(QString, logged);
        QFETCH(QString, shown);
        // Keyed by the offset the card should see, so an offset that was not cut to 16 bits would
        // miss this value.
        fake::script().reads[offset] = value;
        fake::script().mappingStatus[false] = static_cast<uint16_t>(mapping);
        // Card 1 rather than the first, so the expected calls show that the list's choice is used.
        cardCombo(*form)->setCurrentIndex(1);
        edit("offsetEdit")->setText(offsetText);
        // A marker that the read has to replace; an untouched box could otherwise pass for a
        // result.
        edit("dataEdit")->setText(QStringLiteral("not read"));

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(log()->toPlainText(), logged);
        QCOMPARE(edit("dataEdit")->text(), shown);
        // The whole list is compared, so the mapping has to come first, the read second, and
        // nothing else may be called. The mapping's entry ends with the status it returned, the
        // read's with the value.
        const std::vector<fake::Call> expected{
            {fake::Fn::RelChangeMapping, 1, 0, 0, static_cast<uint32_t>(mapping)},
            {static_cast<fake::Fn>(fn), 1, offset, 0, value}};
        QVERIFY(fake::calls() == expected);
    }

    void write_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<int>("mapping");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("fn");
        QTest::addColumn<uint>("written");
        // Data wider than the button is cut, not refused: 0xABCDE & 0xFF is DE for 8 bits, and the
        // 16-bit row below keeps BCDE.
        QTest::newRow("8-bit keeps the low byte") << "write8Button"
                                                  << "0"
                                                  << "ABCDE" << 0 << 0 << "Mem +0 < DE Status: 0000"
                                                  << int(fake::Fn::RelOutPortB) << 0xDEu;
        QTest::newRow("8-bit of 1FF")
            << "write8Button"
            << "0"
            << "1FF" << 0 << 0 << "Mem +0 < FF Status: 0000" << int(fake::Fn::RelOutPortB) << 0xFFu;
        QTest::newRow("16-bit") << "write16Button"
                                << "12345"
                                << "ABCDE" << 0 << 0 << "Mem +2345 < BCDE Status: 0000"
                                << int(fake::Fn::RelOutPort) << 0xBCDEu;
        QTest::newRow("32-bit") << "write32Button"
                                << "60"
                                << "FFFFFFFF" << 0 << 0 << "Mem +60 < FFFFFFFF Status: 0000"
                                << int(fake::Fn::RelOutPortL) << 0xFFFFFFFFu;
        // The mapping succeeds and the write returns 0x1F, so the logged status is the write's.
        // The value 1 is padded to the eight digits of a 32-bit access.
        QTest::newRow("failed write logs its own status")
            << "write32Button"
            << "60"
            << "1" << 0 << 0x1F << "Mem +60 < 00000001 Status: 001F" << int(fake::Fn::RelOutPortL)
            << 1u;
        // AA55 is also the status that the mapping returns in other tests. Here it comes from the
        // write, so both calls are still expected.
        QTest::newRow("failed write logs the distinct failure")
            << "write16Button"
            << "60"
            << "1" << 0 << 0xAA55 << "Mem +60 < 0001 Status: AA55" << int(fake::Fn::RelOutPort)
            << 1u;
    }
    void write() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(QString, dataText);
        QFETCH(int, mapping);
        QFETCH(int, writeStatus);
        QFETCH(QString, logged);
        QFETCH(int, fn);
        QFETCH(uint, written);
        // The columns are ints, while the script holds 16-bit statuses.
        fake::script().mappingStatus[false] = static_cast<uint16_t>(mapping);
        fake::script().writeStatus = static_cast<uint16_t>(writeStatus);
        edit("offsetEdit")->setText(offsetText);
        edit("dataEdit")->setText(dataText);

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(log()->toPlainText(), logged);
        // Exactly two calls: a mapping that returned 0, then the write with the data already cut
        // to its width.
        QCOMPARE(fake::calls().size(), 2u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
        QCOMPARE(fake::calls()[0].value, 0u);
        QCOMPARE(fake::calls()[1].fn, static_cast<fake::Fn>(fn));
        QCOMPARE(fake::calls()[1].card, 0);
        QCOMPARE(fake::calls()[1].value, written);
    }

    // After a failed mapping the click ends without touching the register. It still leaves a log
    // line, with the value that was meant to be written and the mapping's status.
    void writeAfterFailedMappingIsNotMade() {
        fake::script().mappingStatus[false] = 0xAA55;
        edit("offsetEdit")->setText(QStringLiteral("40"));
        edit("dataEdit")->setText(QStringLiteral("12"));

        consoleChild<QPushButton>("write8Button")->click();

        QCOMPARE(log()->toPlainText(), QStringLiteral("Mem +40 < 12 Status: AA55"));
        QCOMPARE(fake::calls().size(), 1u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
    }

    // The offset box still holds its initial 0. The written 1 is not stored by the fake, so the
    // read after it gives 0000. The entries are joined by a line break, with none after the last.
    void logGrowsLineByLine() {
        edit("dataEdit")->setText(QStringLiteral("1"));
        consoleChild<QPushButton>("write8Button")->click();
        consoleChild<QPushButton>("read16Button")->click();
        QCOMPARE(log()->toPlainText(),
                 QStringLiteral("Mem +0 < 01 Status: 0000\nMem +0 > 0000 Status: 0000"));
    }

    void badHexText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<QString>("message");
        QTest::newRow("offset on write") << "write8Button"
                                         << "XYZ"
                                         << "00"
                                         << "'$XYZ' is not a valid integer value";
        QTest::newRow("data on write") << "write32Button"
                                       << "0"
                                       << "G1"
                                       << "'$G1' is not a valid integer value";
        // An empty box is an error and not a zero; the message then shows the bare "$" that is put
        // before the text.
        QTest::newRow("empty offset on read") << "read16Button"
                                              << ""
                                              << "00"
                                              << "'$' is not a valid integer value";
        // Nine hex digits need more than 32 bits. Unlike data too wide for the button, such a
        // number is refused.
        QTest::newRow("data wider than 32 bits") << "write32Button"
                                                 << "0"
                                                 << "123456789"
                                                 << "'$123456789' is not a valid integer value";
    }
    void badHexText() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(QString, dataText);
        QFETCH(QString, message);
        // An earlier line in the log shows that the failed click neither adds to it nor clears it.
        log()->setPlainText(QStringLiteral("earlier line"));
        edit("offsetEdit")->setText(offsetText);
        edit("dataEdit")->setText(dataText);
        // Has to exist before the click, which is what opens the box.
        MessageBoxCatcher catcher;

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.last().title, kAppTitle);
        QCOMPARE(catcher.last().text, message);
        // Not even the mapping was called, so the texts are checked before the card is touched.
        QVERIFY(fake::calls().empty());
        QCOMPARE(log()->toPlainText(), QStringLiteral("earlier line"));
    }

    // A read must not parse the data box, as it only writes there: the bad text gives no error and
    // is replaced by the result, two digits for a byte.
    void readIgnoresTheDataText() {
        edit("dataEdit")->setText(QStringLiteral("not hex"));
        consoleChild<QPushButton>("read8Button")->click();
        QCOMPARE(edit("dataEdit")->text(), QStringLiteral("00"));
        QCOMPARE(fake::calls().size(), 2u);
    }
};

QTEST_MAIN(tst_VantrelRegisterAccess)
#include "tst_VantrelRegisterAccess.moc"
