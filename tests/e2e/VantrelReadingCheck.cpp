// Vantrel's measurement window on the real simulated driver: Start, then a
// tick at a time until lines 20 and 21 of card 0 show the readings the
// end-to-end test expects (E2E_LINE20_FREQUENCY, E2E_LINE21_DUTY), for at most
// ten seconds. The card is whatever the environment makes it: with shared
// cards, the one another process programs.
#include "Frame_Config.h"
#include "LabeledEdit.h"
#include "MainUnit.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QtTest>

class VantrelReadingCheck : public QObject {
    Q_OBJECT

private slots:
    void linesShowTheExpectedReadings();
};

void VantrelReadingCheck::linesShowTheExpectedReadings() {
    const QString frequency = qEnvironmentVariable("E2E_LINE20_FREQUENCY");
    const QString duty = qEnvironmentVariable("E2E_LINE21_DUTY");
    QVERIFY2(!frequency.isEmpty() && !duty.isEmpty(),
             "E2E_LINE20_FREQUENCY and E2E_LINE21_DUTY name the readings to wait for");

    TMainForm form;
    QCOMPARE(form.CardCombo->currentIndex(), 0);
    form.ButtonShowPulseMeasurements->click();
    const auto* line20 = form.findChild<TBitFrame*>(QStringLiteral("BitFrame20"));
    const auto* line21 = form.findChild<TBitFrame*>(QStringLiteral("BitFrame21"));
    QVERIFY(line20 != nullptr && line21 != nullptr);

    const QDeadlineTimer deadline(10000);
    for (;;) {
        form.Timer1Timer();
        const bool shown =
            line20->FrequencyEdit->text() == frequency && line21->DutyCycleEdit->text() == duty;
        if (shown || deadline.hasExpired()) {
            break;
        }
        QTest::qWait(100);
    }
    QCOMPARE(line20->FrequencyEdit->text(), frequency);
    QCOMPARE(line21->DutyCycleEdit->text(), duty);
}

QTEST_MAIN(VantrelReadingCheck)
#include "VantrelReadingCheck.moc"
