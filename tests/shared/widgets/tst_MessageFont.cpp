/*
 * Checks that applyMessageFont() gives a font the family of the application's message box label
 * font and a pixel size derived from that font's height. Each test installs a label font, or keeps
 * the platform's, applies it to an unrelated starting font and compares the result. Label fonts
 * are application-wide state, so the platform's is saved once at the start and put back after each
 * test function and data row.
 */
#include "widgets/MessageFont.h"

#include "core/WindowFontRule.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <cmath>

namespace {

constexpr char kMessageFontClass[] = "QMessageBoxLabel";

// Any font other than the message font, as a window starts with.
QFont StartingFont() {
    // Sized in points, so pixelSize() is -1 until a pixel size is set; the size checks therefore
    // can't pass on an untouched font.
    QFont font("Serif");
    font.setPointSize(8);
    return font;
}

double LogicalDpi() {
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

} // namespace

class tst_MessageFont : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fPlatformMessageFont = QApplication::font(kMessageFontClass); }

    void cleanup() { QApplication::setFont(fPlatformMessageFont, kMessageFontClass); }

    void pixelHeightGivesSize_data() {
        QTest::addColumn<int>("messagePixels");
        QTest::addColumn<int>("expectedSize");

        // The expected sizes fit three quarters of the height, rounded to nearest with halves
        // going to even: 10 gives 7.5 and so 8, 14 gives 10.5 and so 10, while 11 gives 8.25 and
        // so 8.
        QTest::newRow("12 px") << 12 << 9;
        QTest::newRow("11 px, tie to even") << 11 << 8;
        QTest::newRow("13 px") << 13 << 10;
        QTest::newRow("10 px, tie to even") << 10 << 8;
        QTest::newRow("14 px, tie to even") << 14 << 10;
        QTest::newRow("16 px") << 16 << 12;
    }

    void pixelHeightGivesSize() {
        QFETCH(int, messagePixels);
        QFETCH(int, expectedSize);

        QFont message("Brenlow Message Face");
        message.setPixelSize(messagePixels);
        QApplication::setFont(message, kMessageFontClass);

        QFont font = StartingFont();
        brenlow::applyMessageFont(font);

        QCOMPARE(font.family(), QString("Brenlow Message Face"));
        QCOMPARE(font.pixelSize(), expectedSize);
    }

    void pointSizeIsConvertedWithScreenDpi_data() {
        QTest::addColumn<qreal>("messagePoints");

        QTest::newRow("9 pt") << qreal(9);
        QTest::newRow("10 pt") << qreal(10);
        QTest::newRow("11.5 pt") << qreal(11.5);
    }

    void pointSizeIsConvertedWithScreenDpi() {
        QFETCH(qreal, messagePoints);

        QFont message("Brenlow Message Face");
        message.setPointSizeF(messagePoints);
        QApplication::setFont(message, kMessageFontClass);

        QFont font = StartingFont();
        brenlow::applyMessageFont(font);

        // The height is handed over as a negative number of whole pixels. At 96 dpi, 11.5 points
        // are 15.33 pixels and become -15. Taking the expected size from chooseWindowFont() lets
        // this test hold at any screen resolution; the rule's own numbers are pinned by
        // pixelHeightGivesSize().
        const int height = -static_cast<int>(std::lround(messagePoints * LogicalDpi() / 72.0));
        const brenlow::WindowFontChoice expected =
            brenlow::chooseWindowFont(brenlow::MessageFont{"Brenlow Message Face", height}, 8);
        QCOMPARE(font.family(), QString("Brenlow Message Face"));
        QCOMPARE(font.pixelSize(), expected.size);
    }

    // 9 points at 96 dpi is a 12-pixel message font, the common desktop
    // default, which gives 9-pixel windows.
    void ninePointsAtStandardDpi() {
        if (LogicalDpi() != 96.0) {
            QSKIP("screen is not at 96 dpi");
        }
        QFont message("Brenlow Message Face");
        message.setPointSize(9);
        QApplication::setFont(message, kMessageFontClass);

        QFont font = StartingFont();
        brenlow::applyMessageFont(font);
        QCOMPARE(font.pixelSize(), 9);
    }

    // Whatever the platform theme gives, the window font follows the rule.
    void platformMessageFont() {
        const QFont message = QApplication::font(kMessageFontClass);
        // A QFont carries either a pixel or a point size, and pixelSize() is -1 for the latter, so
        // a theme's font may need converting through the screen's dpi first.
        const int height =
            message.pixelSize() > 0
                ? -message.pixelSize()
                : -static_cast<int>(std::lround(message.pointSizeF() * LogicalDpi() / 72.0));

        QFont font = StartingFont();
        brenlow::applyMessageFont(font);

        QCOMPARE(font.family(), message.family());
        // The family is left empty here because only the chosen size is used; the family is
        // compared with the label font directly.
        QCOMPARE(font.pixelSize(),
                 brenlow::chooseWindowFont(brenlow::MessageFont{"", height}, 8).size);
        QVERIFY(font.pixelSize() > 0);
    }

private:
    QFont fPlatformMessageFont;
};

QTEST_MAIN(tst_MessageFont)
#include "tst_MessageFont.moc"
