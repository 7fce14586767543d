// The status bar's flash after an update: its fade to the window's colour
// tick by tick, the colour and font handed back on its last tick, a new
// update starting it over, and its own timer ending it.
#include "fake/FakeKestly.h"
#include "ostrine/logic/FlashFade.h"
#include "tests/ostrine/ui/OstrineWindowsFixture.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <cstdint>

using ostrine::kFlashRed;
using ostrine::Rgb;

class tst_OstrineStatusFlash : public QObject, private OstrineWindowsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    void init() { QVERIFY(createOnOneCard()); }
    void cleanup() { destroy(); }

    // Steps the fade by hand and checks the colour after each tick, from the full flash colour
    // down to the window's own.
    void flashFadesToTheWindowColor() {
        setWindowColor(QColor(240, 240, 240));
        // Makes the writes report an error, which turns the flash red.
        fake::script().writeStatus = 0xAA55;
        updateButton->click();
        QCOMPARE(statusColor(), QColor(255, 0, 0));
        // With the timer stopped, only the calls below move the counter.
        flashTimer->stop();

        window->stepFlash();
        QCOMPARE(flashCounter(), 249);
        // The red's share is (249 / 256)², about 0.946. Red becomes 240 + 15 × 0.946 = 254.2, and
        // green and blue 240 × 0.054 = 12.9, giving 254, 13, 13.
        QCOMPARE(statusColor(), QColor(254, 13, 13));

        QList<int> counters{flashCounter()};
        // Each tick takes 7 from 256. After 36 ticks 4 is left, and the 37th stops at 0 instead of
        // going below it.
        for (int tick = 2; tick <= 37; ++tick) {
            window->stepFlash();
            counters << flashCounter();
            const float share = static_cast<float>(flashCounter()) / 256.0f;
            QCOMPARE(statusColor(),
                     toColor(ostrine::blendColors(Rgb{240, 240, 240}, kFlashRed, share * share)));
        }
        QCOMPARE(counters.size(), 37);
        QCOMPARE(counters.value(35), 4);
        QCOMPARE(counters.value(36), 0);
        QCOMPARE(statusColor(), QColor(240, 240, 240));
        // At zero the bar still paints its own background, in a colour equal to the window's.
        // Handing it back takes one tick more.
        QVERIFY(statusBar->autoFillBackground());
    }

    void endingTickHandsColorAndFontBack() {
        updateButton->click();
        flashTimer->stop();
        // While the flash runs the bar keeps its own colour.
        setWindowColor(QColor(200, 10, 10));
        QCOMPARE(statusColor(), QColor(0, 255, 0));

        for (int tick = 1; tick <= 37; ++tick) {
            window->stepFlash();
        }
        QCOMPARE(flashCounter(), 0);
        QVERIFY(statusBar->autoFillBackground());
        // The timer is started again so that the next step can be seen to stop it.
        flashTimer->start();
        window->stepFlash();
        QVERIFY(!flashTimer->isActive());
        QVERIFY(!statusBar->autoFillBackground());
        // With these two attributes cleared the bar inherits from the window again. Were either
        // still set, later colour or font changes would not reach it.
        QVERIFY(!statusBar->testAttribute(Qt::WA_SetPalette));
        QVERIFY(!statusBar->testAttribute(Qt::WA_SetFont));
        QCOMPARE(statusColor(), QColor(200, 10, 10));

        setWindowColor(QColor(10, 20, 30));
        QCOMPARE(statusColor(), QColor(10, 20, 30));
        QFont font = window->font();
        font.setPixelSize(21);
        window->setFont(font);
        QCOMPARE(statusBar->font().pixelSize(), 21);
        QCOMPARE(statusLabel->font().pixelSize(), 21);
    }

    void newUpdateRestartsTheFlash() {
        updateButton->click();
        // No events are handled between these steps, so the running timer adds no ticks and the
        // counter is exactly 256 - 70 = 186.
        for (int tick = 0; tick < 10; ++tick) {
            window->stepFlash();
        }
        QCOMPARE(flashCounter(), 256 - 70);
        // Offset 3 is the update's I/O write, so the second flash differs from the first in colour
        // as well as in its counter.
        fake::script().writeStatusAt[3] = 0x1F;
        updateButton->click();
        QCOMPARE(flashCounter(), 256);
        QCOMPARE(statusColor(), QColor(255, 0, 0));
        QVERIFY(flashTimer->isActive());
        window->stepFlash();
        QCOMPARE(flashCounter(), 249);
        const float share = 249.0f / 256.0f;
        const QColor windowColor = window->palette().window().color();
        QCOMPARE(statusColor(),
                 toColor(ostrine::blendColors(Rgb{static_cast<uint8_t>(windowColor.red()),
                                                  static_cast<uint8_t>(windowColor.green()),
                                                  static_cast<uint8_t>(windowColor.blue())},
                                              kFlashRed, share * share)));
    }

    // Left to itself the flash takes 38 ticks, about 0.6 s at 15 ms each. The limit of 10 s leaves
    // room for a slow machine.
    void flashRunsOnItsTimerAndEnds() {
        updateButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!flashTimer->isActive(), 10000);
        QCOMPARE(flashCounter(), 0);
        QVERIFY(!statusBar->autoFillBackground());
        QCOMPARE(statusLabel->text(), QString("Generated 3 pulses, 1250/0, on pin C4 & C5"));
    }
};

QTEST_MAIN(tst_OstrineStatusFlash)
#include "tst_OstrineStatusFlash.moc"
