// Ostrine's window on the real simulated driver whose card count fails.
#include "CardCountFails.h"
#include "ostrine/ui/OutputWindow.h"

#include <QtTest>

class OstrineCardCountFails : public QObject {
    Q_OBJECT

private slots:
    void cardListSaysWhy() {
        const ostrine::OutputWindow window;
        checkCardListSaysWhy(window);
    }
};

QTEST_MAIN(OstrineCardCountFails)
#include "OstrineCardCountFails.moc"
