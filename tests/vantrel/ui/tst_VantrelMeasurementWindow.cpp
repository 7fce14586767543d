// The measurement window as it opens: its size and controls, the card list,
// Start and Stop with the 24 line panels they bring up, the panels' colours
// and the accessible names of every control.
#include "fake/FakeKestly.h"
#include "tests/vantrel/ui/MeasurementWindowFixture.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstdlib>
#include <memory>

using vantrel::LinePanel;
using vantrel::MeasurementWindow;

// The window under test, `form`, comes from the fixture, and init() opens a new one for every test
// and every data row. QObject has to stay the first base for moc. Line panels are looked up only
// after a click on the start button, since that click creates them. Tests that need other cards or
// another palette set those up first and then build a window of their own, because the one from
// init() already exists by then.
class tst_VantrelMeasurementWindow : public QObject, private MeasurementWindowFixture {
    Q_OBJECT

private slots:
    // Runs once, ahead of the first init(), so the name is in place before any window is built.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(kAppTitle); }

    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // --- The window ----------------------------------------------------------

    void windowAsItStarts() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Brenlow Phase 2 Eng Test"));
        QCOMPARE(form->size(), QSize(508, 661));
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("Start Reading"));
        // The timer exists with its interval of 1000 ms from the start, but runs only between
        // Start and Stop.
        QVERIFY(pollTimer(*form) != nullptr);
        QVERIFY(!pollTimer(*form)->isActive());
        QCOMPARE(pollTimer(*form)->interval(), 1000);
        // With no entry selected in the card list the card number is -1.
        QCOMPARE(form->cardNumber(), -1);
        for (const char* name :
             {"cardCombo", "startStopButton", "linePanelScrollArea", "linePanelGrid"}) {
            QVERIFY2(child<QWidget>(*form, name) != nullptr, name);
        }

        // The layout gives the controls their final places when the window is shown, so the
        // geometry is read only after this.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!console()->isVisible());
        // Top-aligned controls keep 3 pixels on every side; the hidden
        // console takes no room.
        const QRect combo = cardCombo(*form)->geometry();
        const QRect button = startStopButton(*form)->geometry();
        const QRect flow = child<QWidget>(*form, "linePanelScrollArea")->geometry();
        QCOMPARE(combo.topLeft(), QPoint(3, 3));
        QCOMPARE(combo.width(), 508 - 6);
        // QRect::bottom() is the last row inside, so + 1 is the first row below the list; the 6 is
        // its 3 pixels of margin plus the button's 3. A list 24 high covers rows 3 to 26 and puts
        // the button at 33.
        QCOMPARE(button.top(), combo.bottom() + 1 + 6);
        QCOMPARE(button.left(), 3);
        QCOMPARE(button.width(), 508 - 6);
        QCOMPARE(button.height(), 25);
        // Only the button's margin of 3 counts here: the scroll area has none of its own and runs
        // to the window's edges, down to row 661 - 1 = 660.
        QCOMPARE(flow.top(), button.bottom() + 1 + 3);
        QCOMPARE(flow.left(), 0);
        QCOMPARE(flow.width(), 508);
        QCOMPARE(flow.bottom(), 660);
        // The grid fills its scroll area while everything fits.
        QCOMPARE(linePanelGrid(*form)->geometry(), QRect(QPoint(0, 0), flow.size()));
    }

    // `failing` is the number of the card that cannot be queried, or -1 for none. A failing card
    // keeps its entry so that the position in the list stays equal to the card's number. The first
    // entry is selected when there is one, otherwise the index is -1.
    void cardList_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        QTest::newRow("no cards") << 0 << -1 << QStringList{} << -1;
        QTest::newRow("two cards")
            << 2 << -1 << QStringList{"[0] Card 0 [0C60]", "[1] Card 1 [0C61]"} << 0;
        QTest::newRow("failing card keeps its place")
            << 3 << 1
            << QStringList{"[0] Card 0 [0C60]", "[1] Error 19 Querying Card", "[2] Card 2 [0C62]"}
            << 0;
    }
    void cardList() {
        QFETCH(int, count);
        QFETCH(int, failing);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        // Clears the script that the window from init() was built on; the list under test is the
        // one the fresh window fills in its constructor.
        fake::Reset();
        scriptCards(count);
        // The card is still counted but has no data, which makes its query fail. For -1 there is
        // nothing to erase.
        fake::script().cards.erase(failing);

        const MeasurementWindow fresh;

        QStringList shown;
        for (int i = 0; i < cardCombo(fresh)->count(); ++i) {
            shown << cardCombo(fresh)->itemText(i);
        }
        QCOMPARE(shown, entries);
        QCOMPARE(cardCombo(fresh)->currentIndex(), selected);
    }

    // The list stays empty, as with no cards, and says why; reading then
    // reads card -1, as with no cards.
    void aCardCountThatFailsIsSaidInTheCardList() {
        fake::Reset();
        fake::script().numCards = -1;
        // The end of the expected message, "Input/output error", is the C library's text for EIO
        // on Linux.
        fake::script().countError = EIO;
        MeasurementWindow fresh;
        QCOMPARE(cardCombo(fresh)->count(), 0);
        QCOMPARE(cardCombo(fresh)->currentIndex(), -1);
        const QString why("The driver could not count the cards: Input/output error");
        // A combo box draws its placeholder only while no entry is selected, so the message
        // depends on the index staying at -1.
        QCOMPARE(cardCombo(fresh)->placeholderText(), why);
        QCOMPARE(cardCombo(fresh)->toolTip(), why);
        QCOMPARE(fresh.cardNumber(), -1);
    }

    // --- Start, Stop and the panels ------------------------------------------

    void firstStartCreatesTheLinesInOrder() {
        form->show();
        startStopButton(*form)->click();

        QVERIFY(pollTimer(*form)->isActive());
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Stop Reading"));
        QCOMPARE(linePanelGrid(*form)->layout()->count(), 24);
        const QColor buttonFace = form->palette().color(QPalette::Button);
        const QColor portB = form->palette().color(QPalette::Mid);
        // Without this the colour check in the loop would also pass if port B looked like its
        // neighbours.
        QVERIFY(portB != buttonFace);
        for (int k = 0; k < 24; ++k) {
            LinePanel* panel = panelAt(*form, k);
            QVERIFY(panel != nullptr);
            QCOMPARE(panel->objectName(), QStringLiteral("linePanel%1").arg(k));
            QCOMPARE(panel->lineNumber(), k);
            QCOMPARE(
                child<QLabel>(*panel, "captionLabel")->text(),
                QStringLiteral("Bit %1 (Port %2%3)").arg(k).arg(QChar(u'A' + k / 8)).arg(k % 8));
            // Asks whether the panel is shown within the window, which does not depend on how far
            // the grid is scrolled or on the window being exposed yet.
            QVERIFY(panel->isVisibleTo(form.get()));
            QCOMPARE(panel->color(), k / 8 == 1 ? portB : buttonFace);
        }
        // Three panels to a row, inside the bevel and the border.
        QCOMPARE(panelAt(*form, 0)->pos(), QPoint(2, 2));
        QCOMPARE(panelAt(*form, 1)->pos(), QPoint(2 + 166, 2));
        QCOMPARE(panelAt(*form, 2)->pos(), QPoint(2 + 2 * 166, 2));
        QCOMPARE(panelAt(*form, 3)->pos(), QPoint(2, 2 + 123));
        QCOMPARE(panelAt(*form, 23)->pos(), QPoint(2 + 2 * 166, 2 + 7 * 123));
    }

    // Port B stands apart from ports A and C in light and dark colour schemes,
    // and the labels drawn on it in the window text colour stay readable. A
    // change of scheme while reading recolours it.
    void portBStandsApartInEveryScheme_data() {
        QTest::addColumn<QPalette>("scheme");
        // A palette made from a button and a window colour derives its other roles, Mid among
        // them. This one overrides Mid with 74 next to a button of 66, only 8 apart, so plain Mid
        // would not do for port B here; the other two keep the derived shade.
        QPalette darkMidNextToButton(QColor(66, 66, 66), QColor(66, 66, 66));
        darkMidNextToButton.setColor(QPalette::Mid, QColor(74, 74, 74));
        darkMidNextToButton.setColor(QPalette::WindowText, Qt::white);
        QPalette darkDerived(QColor(53, 53, 53), QColor(53, 53, 53));
        darkDerived.setColor(QPalette::WindowText, QColor(239, 240, 241));
        QPalette lightGrey(QColor(239, 239, 239), QColor(239, 239, 239));
        lightGrey.setColor(QPalette::WindowText, Qt::black);
        QTest::newRow("style's own") << QApplication::style()->standardPalette();
        QTest::newRow("light") << lightGrey;
        QTest::newRow("dark, Mid next to the button colour") << darkMidNextToButton;
        QTest::newRow("dark, Mid darker") << darkDerived;
    }

    void portBStandsApartInEveryScheme() {
        QFETCH(QPalette, scheme);
        // The palette belongs to the whole application, so it is put back at the end for the tests
        // that follow.
        const QPalette before = QApplication::palette();
        // Reads `form` at each call, so it also works on the window built below. A failing check
        // returns from the lambda only, and the test still goes on to restore the palette.
        const auto standsApart = [this] {
            const QPalette& colours = form->palette();
            const int button = colours.color(QPalette::Button).lightness();
            const int text = colours.color(QPalette::WindowText).lightness();
            for (int k = 0; k < 24; ++k) {
                const QColor shown = panelAt(*form, k)->color();
                if (k / 8 != 1) {
                    QCOMPARE(shown, colours.color(QPalette::Button));
                    continue;
                }
                // Together the two limits leave a band. With a button of 66 and white text at 255,
                // port B may be 106 to 155, or 26 and darker; with a button of 239 and black text
                // it may be 100 to 199.
                QVERIFY2(std::abs(shown.lightness() - button) >= 40,
                         qPrintable(QStringLiteral("port B %1 against button %2")
                                        .arg(shown.lightness())
                                        .arg(button)));
                QVERIFY2(std::abs(shown.lightness() - text) >= 100,
                         qPrintable(QStringLiteral("port B %1 against text %2")
                                        .arg(shown.lightness())
                                        .arg(text)));
            }
        };

        // Set before the window is built, so that the first check covers panels created in the
        // scheme and the later ones panels recoloured to it.
        QApplication::setPalette(scheme);
        form = std::make_unique<MeasurementWindow>();
        startStopButton(*form)->click();
        standsApart();

        // The other scheme while the panels show.
        QApplication::setPalette(before);
        // No events are processed between setPalette() and this check, so the recolouring has to
        // be finished by the time setPalette() returns.
        standsApart();
        QApplication::setPalette(scheme);
        standsApart();
        QApplication::setPalette(before);
    }

    void stopThenStartReusesThePanels() {
        startStopButton(*form)->click();
        // Polls directly instead of waiting a second for the timer, so there is a reading that
        // Stop must leave standing.
        form->pollLines();
        const QString shown = reading(*form, 0, "dutyCycleEdit");

        startStopButton(*form)->click();
        QVERIFY(!pollTimer(*form)->isActive());
        // After the first click the button's texts carry a mnemonic, unlike the "Start Reading"
        // the window opens with.
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Start Reading"));
        QCOMPARE(reading(*form, 0, "dutyCycleEdit"), shown);

        startStopButton(*form)->click();
        QVERIFY(pollTimer(*form)->isActive());
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Stop Reading"));
        // Searches the whole window, so a second set of panels would be found even if it were
        // missing from the grid's layout.
        QCOMPARE(form->findChildren<LinePanel*>().size(), 24);
        QCOMPARE(linePanelGrid(*form)->layout()->count(), 24);
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(panelAt(*form, k)->lineNumber(), k);
            QCOMPARE(panelAt(*form, k)->objectName(), QStringLiteral("linePanel%1").arg(k));
        }
    }

    // --- Accessibility -------------------------------------------------------

    void everyControlHasAnAccessibleName() {
        // Brings up the panels so that their controls are searched too; hidden ones count as well,
        // since findChildren() ignores visibility.
        startStopButton(*form)->click();
        pollTimer(*form)->stop();
        int checked = 0;
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Passes over unnamed widgets and the helpers Qt makes for itself, whose names begin
            // with "qt_".
            if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, qPrintable(name));
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
            ++checked;
        }
        // Keeps the loop from passing by skipping too much: more than 24 * 9 = 216 named widgets
        // must have been checked.
        QVERIFY(checked > 24 * 9);
    }
};

QTEST_MAIN(tst_VantrelMeasurementWindow)
#include "tst_VantrelMeasurementWindow.moc"
