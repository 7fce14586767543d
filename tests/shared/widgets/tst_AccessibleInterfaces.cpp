// The accessible interfaces the programs give Qt's widgets: a combo box named
// by its purpose with its entry as value and text, a program's window with
// the window role and its live status last among its children, Qt's own
// windows left alone, and the live status as a notification named by the
// line last told.
#include "widgets/AccessibleInterfaces.h"
#include "widgets/LiveStatus.h"
#include "widgets/WindowAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// A program's own window, as the tools' windows are.
class ProbeWindow : public QWidget {
    Q_OBJECT

public:
    ProbeWindow() {
        // Called before anything here is queried, because Qt caches the interface it makes for an
        // object at the first query. init() builds a window for each run, so both calls are
        // repeated within one process.
        brenlow::useAccessibleInterfaces();
        brenlow::useWindowAccessible<ProbeWindow>();
        setWindowTitle(QStringLiteral("Probe"));
        auto* layout = new QVBoxLayout(this);
        label = new QLabel(QStringLiteral("&Card:"), this);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("[0] Card 0"), QStringLiteral("[1] Card 1")});
        // The buddy link lets the combo box take its name from the label when it has none of its
        // own. The "&" only marks the shortcut key, so the name expected is "Card:".
        label->setBuddy(combo);
        layout->addWidget(label);
        layout->addWidget(combo);
    }

    // Both widgets are children of the window, which deletes them, so these pointers are good only
    // as long as it lives.
    QLabel* label;
    QComboBox* combo;
};

class tst_AccessibleInterfaces : public QObject {
    Q_OBJECT

private slots:
    // A new window for each run keeps a LiveStatus added by one test out of the child counts of
    // another.
    void init() { window = std::make_unique<ProbeWindow>(); }
    void cleanup() { window.reset(); }

    void comboBoxNamedByPurposeWithItsEntryAsValue_data() {
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("name");
        QTest::newRow("by its label") << QString() << "Card:";
        QTest::newRow("by its accessible name") << "Card"
                                                << "Card";
    }
    void comboBoxNamedByPurposeWithItsEntryAsValue() {
        QFETCH(QString, accessibleName);
        QFETCH(QString, name);
        window->combo->setAccessibleName(accessibleName);
        // The second entry is chosen because a filled combo box starts at index 0, where a value
        // that ignored the selection could pass.
        window->combo->setCurrentIndex(1);

        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(window->combo);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QCOMPARE(combo->text(QAccessible::Name), name);
        QCOMPARE(combo->text(QAccessible::Value), QStringLiteral("[1] Card 1"));
        QAccessibleTextInterface* text = combo->textInterface();
        QVERIFY(text != nullptr);
        // An end offset of -1 stands for the end of the text.
        QCOMPARE(text->text(0, -1), QStringLiteral("[1] Card 1"));
        // Offsets start at 0 and the end is exclusive: in "[1] Card 1" the characters 4 to 7 are
        // "Card".
        QCOMPARE(text->text(4, 8), QStringLiteral("Card"));
        QCOMPARE(text->characterCount(), 10);
        // Its list, named as it is.
        QCOMPARE(combo->childCount(), 1);
        QCOMPARE(combo->child(0)->object(), window->combo->view());
        QCOMPARE(combo->child(0)->text(QAccessible::Name), name);
        QCOMPARE(combo->indexOfChild(combo->child(0)), 0);
        QVERIFY(combo->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
    }

    void windowRoleAndLiveStatusLast() {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window.get());
        QCOMPARE(shown->role(), QAccessible::Window);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Probe"));
        const int widgets = shown->childCount();
        // These are the label and the combo box; the layout is a child object too, but not a
        // widget, so it is not counted.
        QCOMPARE(widgets, 2);

        // Added after the window's interface was obtained, so that interface must find its
        // children anew at each call instead of keeping an early list.
        auto* status = new brenlow::LiveStatus(window.get());
        QCOMPARE(shown->childCount(), widgets + 1);
        QAccessibleInterface* told = shown->child(widgets);
        QVERIFY(told != nullptr);
        QCOMPARE(told->object(), status);
        QCOMPARE(shown->indexOfChild(told), widgets);
        QCOMPARE(told->parent(), shown);
        QCOMPARE(told->role(), QAccessible::Notification);
        // At this point the window has not been shown and nothing has been announced.
        QVERIFY(told->state().invisible);
        // An index one past the last child gives null.
        QCOMPARE(shown->child(widgets + 1), nullptr);
    }

    // Both are top-level widgets like ProbeWindow, so they would lose these roles if the window
    // interface were given to any widget that is a window.
    void qtsOwnWindowsKeepTheirRoles() {
        QMenu menu;
        QDialog dialog;
        QCOMPARE(QAccessible::queryAccessibleInterface(&menu)->role(), QAccessible::PopupMenu);
        QCOMPARE(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
    }

    void liveStatusNamedByTheLineLastTold() {
        auto* status = new brenlow::LiveStatus(window.get());
        QSignalSpy announced(status, &brenlow::LiveStatus::announced);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(status);

        status->announce(QStringLiteral("Reading started"));
        // The same line is told twice on purpose: the name stays the same, yet each call must be
        // announced, hence the count of 2.
        status->announce(QStringLiteral("Reading started"));

        QCOMPARE(announced.count(), 2);
        QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Reading started"));
        QVERIFY(!told->state().invisible);
        window->hide();
        // The same interface now gives the opposite answer, so the state has to be worked out when
        // asked and follow the window's visibility.
        QVERIFY(told->state().invisible);
    }

private:
    std::unique_ptr<ProbeWindow> window;
};

QTEST_MAIN(tst_AccessibleInterfaces)
#include "tst_AccessibleInterfaces.moc"
