// Vantrel's measurement window on the real simulated driver: Start, then a
// poll at a time until lines 20 and 21 of card 0 show the readings the
// end-to-end test expects (E2E_LINE20_FREQUENCY, E2E_LINE21_DUTY), for at most
// ten seconds. The card is whatever the environment makes it: with shared
// cards, the one another process programs.
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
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

    vantrel::MeasurementWindow window;
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("cardCombo"))->currentIndex(), 0);
    window.findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
    const auto* line20 = window.findChild<vantrel::LinePanel*>(QStringLiteral("linePanel20"));
    const auto* line21 = window.findChild<vantrel::LinePanel*>(QStringLiteral("linePanel21"));
    QVERIFY(line20 != nullptr && line21 != nullptr);
    const auto* line20Frequency = line20->findChild<QLineEdit*>(QStringLiteral("frequencyEdit"));
    const auto* line21Duty = line21->findChild<QLineEdit*>(QStringLiteral("dutyCycleEdit"));

    const QDeadlineTimer deadline(10000);
    for (;;) {
        window.pollLines();
        const bool shown = line20Frequency->text() == frequency && line21Duty->text() == duty;
        if (shown || deadline.hasExpired()) {
            break;
        }
        QTest::qWait(100);
    }
    QCOMPARE(line20Frequency->text(), frequency);
    QCOMPARE(line21Duty->text(), duty);
}

QTEST_MAIN(VantrelReadingCheck)
#include "VantrelReadingCheck.moc"
