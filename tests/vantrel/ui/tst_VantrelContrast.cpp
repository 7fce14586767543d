// The colours Vantrel draws with, measured as WCAG 2.x does, in the light
// scheme the program starts with (Fusion's palette) and in a dark one built
// as qt6ct's "darker" scheme gives it: text 4.5:1 or more, traces, marks and
// grid lines 3:1 or more; and in the light scheme the colours as designed.
#include "vantrel/logic/Contrast.h"
#include "vantrel/logic/TrendHistory.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/PlotColours.h"
#include "vantrel/ui/PortColour.h"
#include "vantrel/ui/TrendPlot.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QtTest>

#include <array>
#include <chrono>

using vantrel::contrastRatio;
using vantrel::kLineContrast;
using vantrel::kTextContrast;
using vantrel::Rgb;

namespace {

// QColor hands out its channels as int from 0 to 255, so the casts to a byte lose nothing. Alpha
// is dropped: a translucent colour would be measured as if it were opaque.
Rgb rgbOf(const QColor& colour) {
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

double ratio(const QColor& first, const QColor& second) {
    return contrastRatio(rgbOf(first), rgbOf(second));
}

// qt6ct's colors/darker.conf, its active colours in the order of
// QPalette::ColorRole from WindowText to PlaceholderText.
QPalette darkerScheme() {
    // A colour's place in the list is its role's number, so an entry added or left out would shift
    // the colours after it to the wrong roles. QPalette::NoRole has a number of its own among them
    // and needs its entry to keep the tooltip roles in step.
    const std::array<QRgb, 21> colours{
        0xffffffff, 0xff424245, 0xff979797, 0xff5e5c5b, 0xff302f2e, 0xff4a4947, 0xffffffff,
        0xffffffff, 0xffffffff, 0xff3d3d3d, 0xff222020, 0xffe7e4e0, 0xff12608a, 0xfff9f9f9,
        0xff0986d3, 0xffa70b06, 0xff5c5b5a, 0xffffffff, 0xff3f3f36, 0xffffffff, 0x80ffffff};
    QPalette palette;
    for (std::size_t role = 0; role < colours.size(); ++role) {
        // fromRgba() keeps the alpha byte, which the last entry needs with its 0x80; the QColor
        // constructor taking a QRgb would make it opaque. Without a colour group setColor() sets
        // the active, inactive and disabled colours alike, so a widget draws the same whether or
        // not its window is active.
        palette.setColor(static_cast<QPalette::ColorRole>(role), QColor::fromRgba(colours[role]));
    }
    return palette;
}

// Line 20 at 100 kHz for a minute.
void fillHistory(vantrel::TrendHistory& history) {
    for (int second = 1; second <= 60; ++second) {
        vantrel::TickSamples lines{};
        lines[20] = brenlow::LineCounts{1250, 10, 200, 625, 625};
        history.record(std::chrono::seconds(second), 0, lines);
    }
}

} // namespace

// Two steps make one argument: ratiosInEachScheme() measures the colours the Vantrel functions
// derive from a palette, without drawing anything, and widgetsDrawTheDerivedColours() then finds
// two of those colours in the pixels of real widgets. lightSchemeKeepsItsColours() stands beside
// them, since a derived colour can have contrast enough and still not be the designed one.
class tst_VantrelContrast : public QObject {
    Q_OBJECT

private slots:
    void ratiosInEachScheme_data() {
        QTest::addColumn<QPalette>("palette");
        // Taken from the running application rather than built here, so this row and
        // lightSchemeKeepsItsColours() work on the same palette.
        QTest::newRow("light: Fusion's palette") << QApplication::palette();
        QTest::newRow("dark: qt6ct's darker") << darkerScheme();
    }
    void ratiosInEachScheme() {
        QFETCH(QPalette, palette);
        const vantrel::PlotColours plot = vantrel::plotColours(palette);
        const vantrel::VerdictColours verdicts = vantrel::verdictColours(palette);
        const QColor base = palette.color(QPalette::Base);
        const QColor window = palette.color(QPalette::Window);
        const QColor windowText = palette.color(QPalette::WindowText);
        // `what` names the pair both in the log and in the failure message, and `minimum` lets
        // text and lines share one loop with different limits.
        struct Pair {
            const char* what;
            QColor first;
            QColor second;
            double minimum;
        };
        // Each colour is paired with the background it is drawn on: the plot's lines lie on Base,
        // but its heading and axis labels lie outside the plot area on Window. A new drawn colour
        // needs a row here to be measured; the translucent dropout colour has none.
        const Pair pairs[] = {
            {"frequency trace on the plot", plot.frequency, base, kLineContrast},
            {"duty cycle trace on the plot", plot.dutyCycle, base, kLineContrast},
            {"card change mark on the plot", plot.newCard, base, kLineContrast},
            {"grid on the plot", plot.grid, base, kLineContrast},
            {"limit band's edges on the plot", plot.limit, base, kLineContrast},
            {"PASS on its tint", verdicts.passText, verdicts.pass, kTextContrast},
            {"FAIL on its tint", verdicts.failText, verdicts.fail, kTextContrast},
            {"plot heading and axis labels", plot.text, window, kTextContrast},
            {"readout", palette.color(QPalette::ToolTipText), palette.color(QPalette::ToolTipBase),
             kTextContrast},
            {"statistics and window labels", windowText, window, kTextContrast},
            {"labels on ports A and C", windowText, palette.color(QPalette::Button), kTextContrast},
            {"labels on port B", windowText, vantrel::portBColour(palette), kTextContrast},
            {"panel caption", windowText, vantrel::captionColour(palette), kTextContrast},
            {"readings", palette.color(QPalette::Text), base, kTextContrast},
        };
        for (const Pair& pair : pairs) {
            const double measured = ratio(pair.first, pair.second);
            // Logged before the check, because QVERIFY2 leaves the function at the first pair that
            // falls short and the figure would be lost. The log rounds to two places: 4.496 is
            // printed as 4.50 and still fails against 4.5.
            qInfo("%s: %s %s on %s: %.2f:1", QTest::currentDataTag(), pair.what,
                  qPrintable(pair.first.name()), qPrintable(pair.second.name()), measured);
            QVERIFY2(measured >= pair.minimum, pair.what);
        }
        // The tints stand apart from the table and from each other.
        QVERIFY(verdicts.pass != base && verdicts.fail != base && verdicts.pass != verdicts.fail);
        // Port B still stands apart from ports A and C.
        QVERIFY(std::abs(vantrel::portBColour(palette).lightness() -
                         palette.color(QPalette::Button).lightness()) >= 30);
    }

    // The light scheme keeps every colour as designed.
    void lightSchemeKeepsItsColours() {
        const QPalette light = QApplication::palette();
        const vantrel::PlotColours plot = vantrel::plotColours(light);
        // Fixed numbers rather than a second derivation, so a change in how the colours are
        // derived shows here even if the ratios still hold.
        QCOMPARE(plot.frequency, QColor(0, 84, 166));
        QCOMPARE(plot.dutyCycle, QColor(0, 122, 61));
        QCOMPARE(plot.newCard, QColor(150, 80, 0));
        // The fourth number is the alpha, which QColor's comparison includes, so the strength of
        // the dropout shading is held as well.
        QCOMPARE(plot.dropout, QColor(220, 60, 60, 110));
        QCOMPARE(plot.limit, QColor(0, 130, 110));
        // From here the expected values are the palette's own roles: in the light scheme these
        // colours come out exactly as the palette has them, with no shift for contrast.
        QCOMPARE(vantrel::verdictColours(light).passText, light.color(QPalette::Text));
        QCOMPARE(plot.text, light.color(QPalette::WindowText));
        QCOMPARE(vantrel::portBColour(light), light.color(QPalette::Mid));
        QCOMPARE(vantrel::captionColour(light), light.color(QPalette::Light));
    }

    // What the widgets draw is what the ratios were taken of: the plot's
    // trace and the panel's caption bar in the dark scheme.
    void widgetsDrawTheDerivedColours() {
        const QPalette dark = darkerScheme();
        vantrel::TrendHistory history(64);
        fillHistory(history);
        vantrel::TrendPlot plot(vantrel::TrendQuantity::Frequency, nullptr);
        plot.setPalette(dark);
        plot.resize(400, 200);
        plot.showTrend(history, 20, std::chrono::minutes(1), std::chrono::milliseconds(0), ".");
        // grab() renders the widget without its being shown. Below, widget coordinates serve as
        // pixel coordinates, which holds while the device pixel ratio is 1.
        const QImage image = plot.grab().toImage();
        const QColor trace = vantrel::plotColours(dark).frequency;
        int tracePixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // An exact match: pixels that antialiasing blends with the background do not
                // count, so the threshold below stays well under the plot's width of 400.
                tracePixels += image.pixelColor(x, y) == trace ? 1 : 0;
            }
        }
        QVERIFY(tracePixels > 100);
        // Two pixels under the top edge, in the middle: the point has to miss the trace and the
        // grid lines to show the bare background.
        QCOMPARE(image.pixelColor(plot.plotArea().center().x(), plot.plotArea().top() + 2),
                 dark.color(QPalette::Base));

        vantrel::LinePanel panel(nullptr);
        panel.setPalette(dark);
        const QImage panelImage = panel.grab().toImage();
        const auto* caption = panel.findChild<QLabel*>(QStringLiteral("captionLabel"));
        // Subtracting (2, -1) goes two pixels left and one down from the caption's top right
        // corner, so a corner at (187, 3) is sampled at (185, 4), inside the bar and away from its
        // edge.
        const QColor bar = panelImage.pixelColor(caption->geometry().topRight() - QPoint(2, -1));
        QCOMPARE(bar, vantrel::captionColour(dark));
        // White is the dark scheme's WindowText, the colour ratiosInEachScheme() pairs with the
        // caption, here measured against the bar as drawn.
        QVERIFY(ratio(bar, Qt::white) >= kTextContrast);
    }
};

// QTEST_MAIN creates the QApplication that palettes and widgets need before the first test runs.
// The moc output is included after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_VantrelContrast)
#include "tst_VantrelContrast.moc"
