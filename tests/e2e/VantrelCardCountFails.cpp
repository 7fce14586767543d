// Vantrel's window on the real simulated driver whose card count fails.
#include "CardCountFails.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QtTest>

class VantrelCardCountFails : public QObject {
    Q_OBJECT

private slots:
    void cardListSaysWhy() {
        const vantrel::MeasurementWindow window;
        checkCardListSaysWhy(window);
    }
};

QTEST_MAIN(VantrelCardCountFails)
#include "VantrelCardCountFails.moc"
