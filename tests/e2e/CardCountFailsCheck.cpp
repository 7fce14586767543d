// Vantrel's and Ostrine's windows on the real simulated driver whose card
// count fails (KESTLY_SIM_FAIL_COUNT=1): each card list stays empty and says
// the driver's failure with errno's text, where the card would be and as its
// tooltip.
#include "ostrine/ui/OutputWindow.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QComboBox>
#include <QtTest>

#include <memory>

class CardCountFailsCheck : public QObject {
    Q_OBJECT

private slots:
    void cardListsSayWhy_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("Vantrel") << "vantrel";
        QTest::newRow("Ostrine") << "ostrine";
    }

    void cardListsSayWhy() {
        QFETCH(QString, program);
        QCOMPARE(qEnvironmentVariable("KESTLY_SIM_FAIL_COUNT"), QString("1"));
        std::unique_ptr<QWidget> window;
        if (program == "vantrel") {
            window = std::make_unique<vantrel::MeasurementWindow>();
        } else {
            window = std::make_unique<ostrine::OutputWindow>();
        }
        const auto* list = window->findChild<QComboBox*>(QStringLiteral("cardCombo"));
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->currentIndex(), -1);
        const QString why("The driver could not count the cards: Input/output error");
        QCOMPARE(list->placeholderText(), why);
        QCOMPARE(list->toolTip(), why);
    }
};

QTEST_MAIN(CardCountFailsCheck)
#include "CardCountFailsCheck.moc"
