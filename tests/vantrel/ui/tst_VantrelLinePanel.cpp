/*
 * Tests a single line panel without the measurement window around it. One group of tests checks
 * the panel as it is built: captions, geometry, fonts, palette and the controls it keeps hidden.
 * The other scripts register values into the fake card, has showLine9() pass them through a
 * LineMonitor to the panel, and then checks the texts, the logged card calls, or how often a box
 * changed or painted. Script, monitor and panel are shared by the tests, so init() renews all
 * three, and a test must script the registers before it polls.
 */
#include "fake/FakeKestly.h"
#include "support/PaintCounter.h"
#include "support/ScriptedLine.h"
#include "vantrel/logic/LineMonitor.h"
#include "vantrel/ui/LabeledEdit.h"
#include "vantrel/ui/LinePanel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

using vantrel::LabeledEdit;
using vantrel::LineMonitor;
using vantrel::LinePanel;

class tst_VantrelLinePanel : public QObject {
    Q_OBJECT

private slots:
    // The monitor has to be renewed along with the panel. It reports only texts that differ from
    // its last reading, so one kept from an earlier test could report nothing changed and leave
    // the new panel's boxes without their texts.
    void init() {
        fake::Reset();
        monitor = LineMonitor();
        panel = std::make_unique<LinePanel>(nullptr);
    }
    void cleanup() { panel.reset(); }

    void initialCaptionUntilTheLineIsSet() {
        QCOMPARE(caption()->text(), QStringLiteral("Bit 0  (Port A0 Pin 37)"));
    }

    void lineSetsCaption_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("caption");
        QTest::newRow("first line of port A") << 0 << "Bit 0 (Port A0)";
        QTest::newRow("second line of port B") << 9 << "Bit 9 (Port B1)";
        QTest::newRow("last line of port B") << 15 << "Bit 15 (Port B7)";
        QTest::newRow("first line of port C") << 16 << "Bit 16 (Port C0)";
        QTest::newRow("last line") << 23 << "Bit 23 (Port C7)";
    }
    void lineSetsCaption() {
        QFETCH(int, line);
        QFETCH(QString, caption);

        panel->setLineNumber(line);

        QCOMPARE(panel->lineNumber(), line);
        // The fetched `caption` hides the method of the same name, so the label is reached through
        // this->.
        QCOMPARE(this->caption()->text(), caption);
        QCOMPARE(panel->accessibleName(), caption);
    }

    // The two box widths share one right edge, 111 + 46 = 80 + 77 = 157, and each row starts 20
    // pixels below the one before, leaving one pixel between boxes 19 high.
    void readingBoxes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("low pulse")
            << "lowPulseEdit" << QRect(111, 35, 46, 19) << "Lo Pulse Duration";
        QTest::newRow("high pulse")
            << "highPulseEdit" << QRect(111, 55, 46, 19) << "Hi Pulse Duration";
        QTest::newRow("duty cycle") << "dutyCycleEdit" << QRect(80, 75, 77, 19) << "Duty Cycle";
        QTest::newRow("frequency") << "frequencyEdit" << QRect(80, 95, 77, 19) << "Frequency";
    }
    void readingBoxes() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        panel->show();
        // isVisible() is true only when the parents are shown too, so the checks on the box and
        // its label need the panel on screen.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));

        auto* edit = panel->findChild<LabeledEdit*>(name);
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->geometry(), place);
        QVERIFY(edit->isReadOnly());
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->font().pixelSize(), 11);
        // The figures and the units' letters share one advance, so the
        // readings line up.
        const QFontMetrics metrics(edit->font());
        for (const QChar c : QStringLiteral("0123456789.,- %\u00b5smHzKM")) {
            QVERIFY2(metrics.horizontalAdvance(c) == metrics.horizontalAdvance(QLatin1Char('0')),
                     qPrintable(c));
        }

        QLabel* label = edit->label();
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->buddy(), edit);
        QCOMPARE(edit->accessibleName(), caption);
        QVERIFY(label->isVisible());
        // As designed, or as tall as its text where that is taller.
        QCOMPARE(label->height(), std::max(13, label->sizeHint().height()));
        // QRect::right() is the last pixel inside the rectangle, so the - 1 leaves exactly
        // kLabelSpacing free pixels between the label and its box.
        QCOMPARE(label->geometry().right(), place.left() - LabeledEdit::kLabelSpacing - 1);
        // For the first box, rows 35 to 53, the centre is 44; a label 13 high then covers rows 38
        // to 50.
        QCOMPARE(label->geometry().center().y(), place.center().y());
        // The caption fits inside the panel, left of its box.
        QVERIFY(label->x() >= 2);
    }

    // A larger window font: the labels keep their text whole, inside the
    // bevel and clear of their boxes and of each other, and the panel grows
    // as far as they need, made in that font or given it later.
    void largerFontGrowsThePanel_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("later");
        QTest::newRow("16 px: wider") << 16 << false;
        QTest::newRow("16 px given later") << 16 << true;
        QTest::newRow("24 px: wider and taller") << 24 << false;
    }
    void largerFontGrowsThePanel() {
        QFETCH(int, pixels);
        QFETCH(bool, later);
        QFont font;
        font.setPixelSize(pixels);
        QWidget window;
        if (!later) {
            window.setFont(font);
        }
        // The window on the stack owns the panel and deletes it. The window's font reaches the
        // panel by inheritance, either while it is being made or as a font change afterwards, and
        // both ways must end in the same layout rules.
        auto* grown = new LinePanel(&window);
        if (later) {
            window.setFont(font);
        }

        // Holds the labels and boxes of the rows already checked, so each new row is compared with
        // all those before it. A label and its own box are kept apart by the check on the label's
        // right edge instead.
        std::vector<QRect> taken;
        for (const char* name :
             {"lowPulseEdit", "highPulseEdit", "dutyCycleEdit", "frequencyEdit"}) {
            const LabeledEdit* box = grown->findChild<LabeledEdit*>(QLatin1String(name));
            const QLabel* label = box->label();
            QCOMPARE(label->font().pixelSize(), pixels);
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
            QVERIFY2(label->height() >= label->sizeHint().height(), name);
            QVERIFY2(label->x() >= LinePanel::kGrownLabelMargin, name);
            QCOMPARE(label->geometry().right(), box->x() - LabeledEdit::kLabelSpacing - 1);
            // The outermost 2 pixels belong to the bevel. In a panel 200 wide, columns 198 and 199
            // are its right edge, so a box may reach column 197 at most.
            QVERIFY2(box->geometry().right() < grown->width() - 2, name);
            QVERIFY2(label->geometry().bottom() < grown->height() - 2, name);
            for (const QRect& other : taken) {
                QVERIFY2(!other.intersects(label->geometry()) && !other.intersects(box->geometry()),
                         name);
            }
            taken.push_back(label->geometry());
            taken.push_back(box->geometry());
        }
        QVERIFY(grown->width() > LinePanel::kWidth);
        // The caption bar takes up the whole growth in width: a panel 30 pixels wider than kWidth
        // has a bar of 134 + 30 = 164.
        QCOMPARE(grown->findChild<QLabel*>(QStringLiteral("captionLabel"))->width(),
                 134 + grown->width() - LinePanel::kWidth);
        QCOMPARE(grown->findChild<QFrame*>(QStringLiteral("bevelPanel"))->geometry(),
                 grown->rect());
    }

    // A dark scheme's Light colour under white text has 2.9:1: the caption's
    // bar takes a darker one with 4.5:1; the light scheme keeps its own.
    void captionBarKeepsItsTextReadable() {
        QCOMPARE(caption()->palette().color(QPalette::Light),
                 panel->palette().color(QPalette::Light));
        // Starting from the panel's own palette changes just these three roles, so the new bar
        // colour can come only from them.
        QPalette dark = panel->palette();
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Light, QColor(0x97, 0x97, 0x97));
        dark.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
        panel->setPalette(dark);
        const QColor bar = caption()->palette().color(QPalette::Light);
        // The expected colour lies about 39 % of the way from Light to Button: 151 - 33 = 118 of a
        // distance of 85 in red and green, 151 - 32 = 119 of a distance of 82 in blue.
        QCOMPARE(bar, QColor(118, 118, 119));
        QCOMPARE(caption()->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void captionLabelAndBevel() {
        QCOMPARE(panel->size(), QSize(LinePanel::kWidth, LinePanel::kHeight));
        QLabel* label = caption();
        QCOMPARE(label->geometry(), QRect(16, 16, 134, 13));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 11);
        // A sans-serif face: the desktop's, not the readings' monospace one.
        QCOMPARE(label->font().styleHint(), QFont::SansSerif);
        QVERIFY(!QFontInfo(label->font()).fixedPitch());
        // The background role is painted only when the label fills its own background; without
        // this the panel's colour would show through the bar.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->backgroundRole(), QPalette::Light);
        auto* bevel = panel->findChild<QFrame*>(QStringLiteral("bevelPanel"));
        QVERIFY(bevel != nullptr);
        QCOMPARE(bevel->geometry(), panel->rect());
        QCOMPARE(bevel->lineWidth(), 2);
        QVERIFY(panel->autoFillBackground());
    }

    void hiddenControlsLieBelowThePanel() {
        // A child of a panel that is not shown is never visible, so without showing the panel the
        // isVisible() checks below would pass whatever the controls' own state.
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto* direction = panel->findChild<QGroupBox*>(QStringLiteral("portDirectionGroup"));
        auto* event = panel->findChild<QGroupBox*>(QStringLiteral("countedEventGroup"));
        auto* count = panel->findChild<LabeledEdit*>(QStringLiteral("eventCountEdit"));
        QVERIFY(direction != nullptr && event != nullptr && count != nullptr);

        QCOMPARE(direction->title(), QStringLiteral("I/O Group Direction Select"));
        QCOMPARE(event->title(), QStringLiteral("Event to Count"));
        QCOMPARE(count->label()->text(), QStringLiteral("Event Counter"));
        // The element type is spelled out because the pointers are of different classes, from
        // which a plain braced list could not deduce one.
        for (QWidget* hidden : std::vector<QWidget*>{direction, event, count, count->label()}) {
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
            QVERIFY(hidden->y() >= 120);
        }
        // The indexes below rely on findChildren() returning the buttons in the order the group
        // holds them. Radio buttons with one parent exclude each other by default, so the first
        // being checked means the others are not.
        const QList<QRadioButton*> events = event->findChildren<QRadioButton*>();
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(0)->text(), QStringLiteral("None"));
        QVERIFY(events.at(0)->isChecked());
        QCOMPARE(events.at(4)->text(), QStringLiteral("High Pulses"));
        const QList<QRadioButton*> directions = direction->findChildren<QRadioButton*>();
        QCOMPARE(directions.size(), 2);
        QVERIFY(directions.at(0)->isChecked());
    }

    void colourIsThePanelsBackground() {
        panel->setColor(Qt::darkCyan);
        QCOMPARE(panel->color(), QColor(Qt::darkCyan));
        // The reading boxes keep their own background.
        QVERIFY(edit("dutyCycleEdit")->palette().color(QPalette::Base) != QColor(Qt::darkCyan));
    }

    // The panel shows what the line's monitor read; the card calls are the
    // monitor's alone.
    void showsTheMonitorsFourTexts() {
        // The expected duty cycle is 1 / (31 + 1) = 3.125 %, rounded to 3.13, and the frequency is
        // 125000 / 126 = 992.063 KHz. The two pulse texts fall on either side of the step from
        // microseconds to milliseconds.
        scriptLine9(31, 1, 126, 125, 126);
        showLine9(2, ".");

        QCOMPARE(edit("dutyCycleEdit")->text(), QStringLiteral("3.13%"));
        QCOMPARE(edit("frequencyEdit")->text(), QStringLiteral("992.063 KHz"));
        QCOMPARE(edit("lowPulseEdit")->text(), QString::fromUtf8("1000\u00b5s"));
        QCOMPARE(edit("highPulseEdit")->text(), QStringLiteral("1ms"));
        // The whole call log is compared, so an extra read, or a read on a card other than 2,
        // fails the test.
        QVERIFY(fake::calls() == lineReads(2, kLine9Block, 31, 1, 126, 125, 126));
    }

    void commaSeparator() {
        scriptLine9(31, 1, 126, 0, 0);

        showLine9(0, ",");

        QCOMPARE(edit("dutyCycleEdit")->text(), QStringLiteral("3,13%"));
        QCOMPARE(edit("frequencyEdit")->text(), QStringLiteral("992,063 KHz"));
    }

    void steadyLineSetsNoTextAndPaintsNothing() {
        scriptLine9(1, 2, 128, 10, 20);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        showLine9(0, ".");
        // Lets the repaints caused by the first poll run before the counters are attached;
        // otherwise they would be counted against the second poll.
        QCoreApplication::processEvents();

        const std::vector<LabeledEdit*> edits{edit("dutyCycleEdit"), edit("frequencyEdit"),
                                              edit("lowPulseEdit"), edit("highPulseEdit")};
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        std::vector<PaintCounter*> paints;
        for (LabeledEdit* box : edits) {
            spies.push_back(std::make_unique<QSignalSpy>(box, &QLineEdit::textChanged));
            paints.push_back(new PaintCounter(box));
        }

        // The registers are unchanged, so the monitor must report no text as changed, and the
        // panel is called with nothing to set.
        QCOMPARE(showLine9(0, "."), 0u);
        // A repaint requested by a widget is only queued, so the events must run before a paint
        // count of 0 means anything.
        QCoreApplication::processEvents();

        for (std::size_t i = 0; i < edits.size(); ++i) {
            QCOMPARE(spies[i]->count(), 0);
            QCOMPARE(paints[i]->paints, 0);
        }
        // Two polls of five reads each: a steady line is still read in full, and only the display
        // work is saved.
        QCOMPARE(fake::calls().size(), 10u);
    }

    void oneChangedRegisterSetsOneTextOnce() {
        scriptLine9(1, 2, 128, 10, 20);
        showLine9(0, ".");
        // The spies are made after the first poll, which fills the boxes, so they count only what
        // the second poll changes.
        QSignalSpy duty(edit("dutyCycleEdit"), &QLineEdit::textChanged);
        QSignalSpy frequency(edit("frequencyEdit"), &QLineEdit::textChanged);
        QSignalSpy low(edit("lowPulseEdit"), &QLineEdit::textChanged);
        QSignalSpy high(edit("highPulseEdit"), &QLineEdit::textChanged);

        // Changes the frequency's register alone, from 128 to 125: 125000 / 125 = 1000 KHz, which
        // is shown as 1 MHz.
        fake::script().reads[kLine9Block + 0x1C] = 125;
        showLine9(0, ".");

        QCOMPARE(frequency.count(), 1);
        QCOMPARE(frequency.at(0).at(0).toString(), QStringLiteral("1 MHz"));
        QCOMPARE(duty.count(), 0);
        QCOMPARE(low.count(), 0);
        QCOMPARE(high.count(), 0);
    }

private:
    // Line 9 as a poll shows it: its monitor reads it on `card`, then the
    // panel shows the texts that changed, which are returned.
    unsigned showLine9(int32_t card, std::string_view separator) {
        const unsigned changed = monitor.update(card, 9, separator);
        // Must follow update(), which refreshes the texts and yields the set of changed ones that
        // the panel goes by.
        panel->showTexts(monitor.texts(), changed);
        return changed;
    }
    // The children are looked up on every call because init() replaces the panel; a pointer kept
    // from one test would dangle in the next.
    QLabel* caption() const { return panel->findChild<QLabel*>(QStringLiteral("captionLabel")); }
    LabeledEdit* edit(const char* name) const {
        return panel->findChild<LabeledEdit*>(QLatin1String(name));
    }

    std::unique_ptr<LinePanel> panel;
    // The line's monitor, as the measurement session keeps it for line 9.
    LineMonitor monitor;
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_VantrelLinePanel)
#include "tst_VantrelLinePanel.moc"
