/*
 * Checks how fillCardCombo() turns a card driver's answers into entries, a selection and a failure
 * text. The fake driver takes its answers from the global fake::script(), which a test sets before
 * filling a fresh combo box and init() resets between runs. An entry reads "[index] name [ident]",
 * the ident in upper-case hex of at least four digits. A card that cannot be queried keeps its
 * place in the list, with a text that depends on the CardQueryFailure passed in.
 */
#include "widgets/CardCombo.h"

#include "fake/FakeKestly.h"

#include <QComboBox>
#include <QtTest>

#include <cerrno>

// Test data columns hold their values in QVariant, which needs both types known as metatypes. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(fake::Script)
Q_DECLARE_METATYPE(brenlow::CardQueryFailure)

namespace {

// The fields not set here keep their defaults, which the rows rely on to mean a query that
// succeeded.
fake::CardInfo Card(uint32_t ident, std::string name) {
    fake::CardInfo info;
    info.ident = ident;
    info.nameBytes = std::move(name);
    return info;
}

fake::CardInfo FailingCard(int error) {
    fake::CardInfo info;
    info.ok = false;
    info.error = error;
    return info;
}

// Gathers the texts in order, so that one comparison covers the number of entries, their order and
// their wording.
QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

} // namespace

class tst_CardCombo : public QObject {
    Q_OBJECT

private slots:
    void init() { fake::Reset(); }

    void fillsAndSelects_data() {
        QTest::addColumn<fake::Script>("script");
        QTest::addColumn<brenlow::CardQueryFailure>("failure");
        QTest::addColumn<QStringList>("expectedItems");
        QTest::addColumn<int>("expectedIndex");
        // Shown in place of the entries, and as the tooltip; none when the
        // driver counted its cards.
        QTest::addColumn<QString>("expectedWhy");

        // Zero cards is a valid answer: the list is empty with index -1, as after a failed count,
        // but no reason is shown.
        QTest::newRow("no cards") << fake::Script{} << brenlow::CardQueryFailure::ErrorCode
                                  << QStringList{} << -1 << QString();

        // No countError is set, so the text expected reports the answer -1 itself instead of a
        // system message.
        fake::Script negative;
        negative.numCards = -1;
        QTest::newRow("negative count")
            << negative << brenlow::CardQueryFailure::Unknown << QStringList{} << -1
            << QString("The driver could not count the cards (it answered -1 and gave no "
                       "reason)");

        fake::Script countFails;
        countFails.numCards = -1;
        // EIO appears as its system message, "Input/output error". Both tools expect the same
        // text, since the failure style affects only the entries of single cards.
        countFails.countError = EIO;
        const QString countFailure("The driver could not count the cards: Input/output error");
        QTest::newRow("count fails, measurement tool")
            << countFails << brenlow::CardQueryFailure::ErrorCode << QStringList{} << -1
            << countFailure;
        QTest::newRow("count fails, motor-control tool")
            << countFails << brenlow::CardQueryFailure::Unknown << QStringList{} << -1
            << countFailure;

        fake::Script one;
        one.numCards = 1;
        one.cards = {{0, Card(0xC60, "XY")}};
        QTest::newRow("one card") << one << brenlow::CardQueryFailure::ErrorCode
                                  << QStringList{"[0] XY [0C60]"} << 0 << QString();

        fake::Script middleFails;
        middleFails.numCards = 3;
        // The failing card sits between two good ones to show that later cards keep their own
        // index. The idents show the padding: 0x1A becomes 001A, while 0x12345 keeps its five
        // digits.
        middleFails.cards = {
            {0, Card(0x1A, "First")}, {1, FailingCard(5)}, {2, Card(0x12345, "Third")}};
        QTest::newRow("failure, measurement tool")
            << middleFails << brenlow::CardQueryFailure::ErrorCode
            << QStringList{"[0] First [001A]", "[1] Error 5 Querying Card", "[2] Third [12345]"}
            << 0 << QString();
        QTest::newRow("failure, motor-control tool")
            << middleFails << brenlow::CardQueryFailure::Unknown
            << QStringList{"[0] First [001A]", "[1] ???", "[2] Third [12345]"} << 0 << QString();

        fake::Script onlyFailing;
        // The placeholder entry counts as an entry, so index 0 is expected here and not -1.
        onlyFailing.numCards = 1;
        onlyFailing.cards = {{0, FailingCard(19)}};
        QTest::newRow("only a failing card is still selected")
            << onlyFailing << brenlow::CardQueryFailure::Unknown << QStringList{"[0] ???"} << 0
            << QString();

        // Card names are in the system's 8-bit encoding, UTF-8 on this platform.
        fake::Script eightBit;
        eightBit.numCards = 1;
        // The byte pairs C3 A9 and C2 B5 must each become one character, U+00E9 and U+00B5.
        eightBit.cards = {{0, Card(0x7, "Caf\xC3\xA9 \xC2\xB5s")}};
        QTest::newRow("8-bit name decoded")
            << eightBit << brenlow::CardQueryFailure::Unknown
            << QStringList{QStringView(u"[0] Caf\u00E9 \u00B5s [0007]").toString()} << 0
            << QString();
    }

    void fillsAndSelects() {
        QFETCH(fake::Script, script);
        QFETCH(brenlow::CardQueryFailure, failure);
        QFETCH(QStringList, expectedItems);
        QFETCH(int, expectedIndex);
        QFETCH(QString, expectedWhy);

        // Set before the call, because fillCardCombo() asks the driver while it runs.
        fake::script() = script;
        QComboBox list;
        brenlow::fillCardCombo(&list, failure);

        QCOMPARE(Items(list), expectedItems);
        QCOMPARE(list.currentIndex(), expectedIndex);
        QCOMPARE(list.placeholderText(), expectedWhy);
        QCOMPARE(list.toolTip(), expectedWhy);
    }

    // The style draws the placeholder only while nothing is selected: the
    // list that could not be filled shows the failure, not a blank.
    void countFailureIsDrawn() {
        QComboBox blank;
        blank.resize(400, blank.sizeHint().height());
        fake::script().numCards = -1;
        fake::script().countError = EIO;
        QComboBox failed;
        // The sizes must match: images of different sizes compare as unequal, and the test would
        // pass without any text having been drawn.
        failed.resize(blank.size());
        brenlow::fillCardCombo(&failed, brenlow::CardQueryFailure::ErrorCode);
        QVERIFY(failed.grab().toImage() != blank.grab().toImage());
    }

    void selectedEntryIsShown() {
        fake::script().numCards = 2;
        fake::script().cards = {{0, Card(0x1, "Alpha")}, {1, Card(0x2, "Beta")}};
        QComboBox list;
        brenlow::fillCardCombo(&list, brenlow::CardQueryFailure::ErrorCode);
        // currentText() is the selected entry's text, so this also shows that the first of several
        // cards is the one selected.
        QCOMPARE(list.currentText(), QString("[0] Alpha [0001]"));
    }
};

QTEST_MAIN(tst_CardCombo)
#include "tst_CardCombo.moc"
