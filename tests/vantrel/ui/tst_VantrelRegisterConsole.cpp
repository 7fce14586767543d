// The measurement window's register console as it is built and laid out: its
// controls and their places, built on the first request (also from the
// accessibility tree), the same when built after the window shows, its place
// in the accessibility tree and the tab order, the access log's settings and
// the input panels' halves on a resize.
#include "fake/FakeKestly.h"
#include "tests/vantrel/ui/MeasurementWindowFixture.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using vantrel::MeasurementWindow;

// The register console is built on request and stays hidden, so these tests reach it through the
// fixture's helpers or through Qt's accessibility interface. They hold the built console to fixed
// places, names and orders, and compare a console built before the window is shown with one built
// after. Geometry that depends on a resize or a show is waited for, since the layout may settle
// later. The list of control names at the end of the class serves the tests that need the console
// as a whole.
class tst_VantrelRegisterConsole : public QObject, private MeasurementWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(kAppTitle); }

    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void consoleLayout() {
        QCOMPARE(edit("offsetEdit")->text(), QStringLiteral("0"));
        QCOMPARE(edit("dataEdit")->text(), QStringLiteral("00"));
        QCOMPARE(consoleChild<QLabel>("offsetLabel")->text(), QStringLiteral("Offset(hex):"));
        QCOMPARE(consoleChild<QLabel>("dataLabel")->text(), QStringLiteral("Data(hex):"));
        QCOMPARE(consoleChild<QLabel>("offsetLabel")->buddy(), edit("offsetEdit"));
        // Positions are pixels within the parent. The buttons below are placed inside this group:
        // three columns 86 apart, 80 for the button and 6 for the gap, so the last ends at 180 +
        // 80 = 260 of the group's 268.
        auto* memory = consoleChild<QGroupBox>("memoryGroup");
        QCOMPARE(memory->title(), QStringLiteral("Memory"));
        QCOMPARE(memory->geometry(), QRect(2, 46, 268, 88));
        QCOMPARE(log()->geometry(), QRect(276, 46, 217, 115));
        QCOMPARE(console()->height(), 171);
        QCOMPARE(console()->minimumWidth(), 500);
        // Each button accesses the memory at its own width.
        struct Row {
            const char* name;
            const char* caption;
            fake::Fn access;
            QRect place;
        };
        for (const Row& row :
             {Row{"write8Button", "8-Bit Write", fake::Fn::RelOutPortB, QRect(8, 16, 80, 32)},
              Row{"write16Button", "16-Bit Write", fake::Fn::RelOutPort, QRect(94, 16, 80, 32)},
              Row{"write32Button", "32-Bit Write", fake::Fn::RelOutPortL, QRect(180, 16, 80, 32)},
              Row{"read8Button", "8-Bit Read", fake::Fn::RelInPortB, QRect(8, 48, 80, 32)},
              Row{"read16Button", "16-Bit Read", fake::Fn::RelInPort, QRect(94, 48, 80, 32)},
              Row{"read32Button", "32-Bit Read", fake::Fn::RelInPortL, QRect(180, 48, 80, 32)}}) {
            QPushButton* button = child<QPushButton>(*form, row.name);
            QVERIFY2(button != nullptr, row.name);
            QCOMPARE(button->text(), QLatin1String(row.caption));
            QCOMPARE(button->geometry(), row.place);
            // Cleared for each button, so the two calls are its own: the mapping first, the access
            // last. The boxes still hold "0" and "00", which are valid numbers, so each click gets
            // as far as the card.
            fake::calls().clear();
            button->click();
            QCOMPARE(fake::calls().size(), 2u);
            QCOMPARE(fake::calls().back().fn, row.access);
        }
    }

    void consoleBuiltOnFirstRequest_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("the window asked") << "window";
        QTest::newRow("accessible children counted") << "childCount";
        QTest::newRow("accessible child looked up") << "child";
    }
    void consoleBuiltOnFirstRequest() {
        QFETCH(QString, request);
        // Checked first, as a console already built with the window would pass the rest of the
        // test.
        for (const char* name : kConsoleControls) {
            QVERIFY2(form->findChild<QObject*>(QLatin1String(name)) == nullptr, name);
        }
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window != nullptr);

        if (request == QLatin1String("window")) {
            form->ensureRegisterConsole();
        } else if (request == QLatin1String("childCount")) {
            // Merely counting the children has to build the console, as an accessibility client
            // has no other way to ask for it.
            QVERIFY(window->childCount() > 0);
        } else {
            QVERIFY(window->child(0) != nullptr);
        }

        for (const char* name : kConsoleControls) {
            QVERIFY2(form->findChild<QObject*>(QLatin1String(name)) != nullptr, name);
        }
        auto* built = form->findChild<QFrame*>(QStringLiteral("registerConsole"));
        // Building it must not show it.
        QVERIFY(built->isHidden());
        // Later requests, from the window or through accessibility, must give back the same frame;
        // a second one would leave two objects under each name.
        QCOMPARE(form->ensureRegisterConsole(), built);
        window->childCount();
        QCOMPARE(form->findChildren<QFrame*>(QStringLiteral("registerConsole")).size(), 1);
    }

    // As automation finds it: among the window's accessible children, named
    // "Register access", invisible, between the card list and Start, with its
    // controls inside.
    void consoleInTheAccessibilityTree() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QStringList names;
        for (int index = 0; index < window->childCount(); ++index) {
            names << window->child(index)->text(QAccessible::Name);
        }
        // indexOf() gives -1 for a missing name. Index 0 is refused as well, because the child
        // before the console is looked at below.
        const auto at = static_cast<int>(names.indexOf(QStringLiteral("Register access")));
        QVERIFY2(at > 0, qPrintable(names.join(QLatin1Char(','))));
        QAccessibleInterface* consoleAccessible = window->child(at);
        QCOMPARE(consoleAccessible->object(), console());
        // Hidden, yet still listed: the console can be found by its name and is only marked as
        // invisible.
        QVERIFY(consoleAccessible->state().invisible);
        QCOMPARE(window->child(at - 1)->object(), cardCombo(*form));
        QCOMPARE(window->child(at + 1)->object(), startStopButton(*form));
        // The way back from child to index has to agree with child(), or a client walking the tree
        // would get lost.
        QCOMPARE(window->indexOfChild(consoleAccessible), at);
        QStringList inside;
        for (int index = 0; index < consoleAccessible->childCount(); ++index) {
            inside << consoleAccessible->child(index)->text(QAccessible::Name);
        }
        // Only direct children are listed, so the six buttons do not appear here.
        QCOMPARE(inside, (QStringList{QStringLiteral("Offset(hex):"), QStringLiteral("Data(hex):"),
                                      QStringLiteral("Memory"), QStringLiteral("Access log")}));
    }

    // Built before the window is shown, as it was when the window made it, or
    // after: the same places, the same visibility and the same tab order, with
    // the console's controls between the card list and Start.
    void consoleSameWhenBuiltAfterShow() {
        MeasurementWindow early;
        // The order of these calls is the test: `early` gets its console before show(), the
        // fixture's window after it is exposed.
        early.ensureRegisterConsole();
        early.show();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ensureRegisterConsole();
        // Gives layout work queued by the late build a chance to finish before the places are
        // compared.
        QCoreApplication::processEvents();

        for (const char* name : kConsoleControls) {
            const auto* before = early.findChild<QWidget*>(QLatin1String(name));
            const auto* after = form->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(before != nullptr && after != nullptr, name);
            QCOMPARE(after->geometry(), before->geometry());
            QCOMPARE(after->isVisibleTo(form.get()), before->isVisibleTo(&early));
        }
        // The focus chain also holds hidden widgets, so the console's place in it can be checked
        // without showing the console. A control that takes Tab focus and is added to the console
        // needs an entry here.
        const QStringList expected{"cardCombo",    "offsetEdit",     "dataEdit",
                                   "write8Button", "write16Button",  "write32Button",
                                   "read8Button",  "read16Button",   "read32Button",
                                   "accessLog",    "startStopButton"};
        QCOMPARE(tabOrder(early), expected);
        QCOMPARE(tabOrder(*form), expected);
    }

    void accessLogSettings() {
        QVERIFY(log()->isReadOnly());
        QCOMPARE(log()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Otherwise a text box keeps the Tab key to itself and the focus would not move on from
        // the log.
        QVERIFY(log()->tabChangesFocus());
        // Only the face changes, to one whose hex figures share one advance:
        // the size is the window's.
        QCOMPARE(log()->font().pixelSize(), form->font().pixelSize());
        const QFontMetrics metrics(log()->font());
        // The width of "0" is the measure. The set has the hex digits and the other characters
        // tested for, so columns of log lines stay aligned.
        for (const QChar c : QStringLiteral("0123456789ABCDEFx: ")) {
            QVERIFY2(metrics.horizontalAdvance(c) == metrics.horizontalAdvance(QLatin1Char('0')),
                     qPrintable(c));
        }
    }

    void resizeHalvesTheInputPanels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("half");
        QTest::newRow("wider") << 700 << 350;
        // 701 / 2 is 350 in whole numbers. Both panels get that width, so one pixel at the right
        // edge stays uncovered.
        QTest::newRow("odd width rounds down") << 701 << 350;
    }
    void resizeHalvesTheInputPanels() {
        QFETCH(int, width);
        QFETCH(int, half);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget* offsetPanel = consoleChild<QWidget>("offsetPanel");
        QWidget* dataPanel = consoleChild<QWidget>("dataPanel");
        // Taken before the resize, which may change the panels' widths and the second one's left
        // edge but not their top or height.
        const int top = offsetPanel->y();
        const int height = offsetPanel->height();

        form->resize(width, 661);

        // The new size may take effect only after events have run, so this comparison is retried;
        // the second panel can then be compared directly.
        QTRY_COMPARE(offsetPanel->geometry(), QRect(0, top, half, height));
        QCOMPARE(dataPanel->geometry(), QRect(half, top, half, height));
        // Once the console is shown, caption and box stretch with their panel.
        console()->setVisible(true);
        // Caption and box are 16 pixels narrower in total than the panel's contents.
        const int inside = offsetPanel->contentsRect().width() - 16;
        QTRY_COMPARE(edit("offsetEdit")->width(), inside);
        QCOMPARE(consoleChild<QLabel>("dataLabel")->width(),
                 dataPanel->contentsRect().width() - 16);
    }

private:
    // The console's frame and the named controls in it. The build test expects none of these
    // before the request and all of them after it, and the comparison of early and late builds
    // walks the same list, so a new control belongs here too.
    static constexpr const char* kConsoleControls[] = {
        "registerConsole", "offsetPanel", "offsetLabel",  "offsetEdit",   "dataPanel",
        "dataLabel",       "dataEdit",    "memoryGroup",  "write8Button", "write16Button",
        "write32Button",   "read8Button", "read16Button", "read32Button", "accessLog"};

    // The named controls that Tab reaches, in order, from the window on.
    static QStringList tabOrder(const QWidget& window) {
        QStringList names;
        // The focus chain is a ring, so the walk ends when it is back at the window.
        for (QWidget* widget = window.nextInFocusChain(); widget != &window;
             widget = widget->nextInFocusChain()) {
            // Skips widgets that Tab does not stop at, those without a name and Qt's own inner
            // widgets, whose names begin with "qt_". Hidden widgets are not skipped.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && !widget->objectName().isEmpty() &&
                !widget->objectName().startsWith(QLatin1String("qt_"))) {
                names << widget->objectName();
            }
        }
        return names;
    }
};

QTEST_MAIN(tst_VantrelRegisterConsole)
#include "tst_VantrelRegisterConsole.moc"
