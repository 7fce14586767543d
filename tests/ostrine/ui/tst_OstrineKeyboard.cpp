// Ostrine from the keyboard: each label's mnemonic (Alt and a letter, none
// twice, the captions left as they are) focuses its control or presses its
// button, and Shift+F10 and the Menu key open the pulse count's menu.
#include "fake/FakeKestly.h"
#include "tests/ostrine/ui/OstrineWindowsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QSignalSpy>
#include <QtTest>

class tst_OstrineKeyboard : public QObject, private OstrineWindowsFixture {
    Q_OBJECT

private slots:
    // Shortcuts and focus need an active window, so activation is waited for before a test sends
    // its first key.
    void init() {
        QVERIFY(createOnOneCard());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    }
    void cleanup() {
        // A menu left open would stay the active popup and take the next test's keys, so it closes
        // before the window goes.
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
        destroy();
    }

    // A caption's first letter is passed over where another control has it: Pulse Count answers to
    // L because Pin has P, and Count to O because Card has C.
    void mnemonicFocusesItsControl_data() {
        QTest::addColumn<int>("letter");
        QTest::addColumn<QString>("control");
        QTest::newRow("Card") << int(Qt::Key_C) << "cardCombo";
        QTest::newRow("Pin") << int(Qt::Key_P) << "pinCombo";
        QTest::newRow("Pulse Count") << int(Qt::Key_L) << "pulseCountEdit";
        QTest::newRow("Freq") << int(Qt::Key_F) << "periodSlider";
        QTest::newRow("Count") << int(Qt::Key_O) << "countSlider";
    }
    void mnemonicFocusesItsControl() {
        QFETCH(int, letter);
        QFETCH(QString, control);
        // The Debug Log button is no row's target, so the focus has to move for the check to pass.
        debugLogButton->setFocus();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier);

        QCOMPARE(QApplication::focusWidget()->objectName(), control);
    }

    void mnemonicTogglesItsCheckBox_data() {
        QTest::addColumn<int>("letter");
        QTest::addColumn<QString>("box");
        QTest::newRow("Direction") << int(Qt::Key_D) << "directionCheck";
        QTest::newRow("CTRL") << int(Qt::Key_T) << "ctrlCheck";
        QTest::newRow("Select") << int(Qt::Key_S) << "selectCheck";
    }
    void mnemonicTogglesItsCheckBox() {
        QFETCH(int, letter);
        QFETCH(QString, box);
        auto* check = window->findChild<QCheckBox*>(box);
        // The starting state is read, not assumed: the mnemonic has to flip the box whichever way
        // it stood.
        const bool before = check->isChecked();
        cardCombo->setFocus();

        QTest::keyClick(cardCombo, Qt::Key(letter), Qt::AltModifier);

        // Qt clicks a button for its shortcut through a short press animation, so the new state
        // comes a little later and is waited for.
        QTRY_COMPARE(check->isChecked(), !before);
    }

    void mnemonicsPressTheButtons() {
        QSignalSpy finished(window.get(), &ostrine::OutputWindow::updateFinished);
        cardCombo->setFocus();

        QTest::keyClick(cardCombo, Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(finished.count(), 1);

        QTest::keyClick(cardCombo, Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(debugLog->isVisible());
    }

    // One letter to one control, and the captions without an ampersand: the
    // style would underline it.
    void mnemonicsApartAndCaptionsUnchanged() {
        QSet<QKeySequence> keys;
        int count = 0;
        for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
            // Shortcuts whose first key does not carry Alt alone stay out of the count.
            if (shortcut->key()[0].keyboardModifiers() == Qt::AltModifier) {
                keys.insert(shortcut->key());
                ++count;
            }
        }
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // Qt makes a shortcut by itself from an ampersand in a button's text. With none in the
            // text, the shortcut has to be set separately, and setting the text again later would
            // clear it.
            QVERIFY2(!button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
            if (!button->shortcut().isEmpty()) {
                keys.insert(button->shortcut());
                ++count;
            }
        }
        for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
            QVERIFY2(!box->title().contains(QLatin1Char('&')), qPrintable(box->title()));
        }
        // Five letters that move the focus, three for the check boxes and two for the buttons make
        // 10.
        QCOMPARE(count, 10);
        // The set merges equal sequences: two controls on Alt+C would leave 9 keys against a count
        // of 10.
        QCOMPARE(keys.size(), count);
    }

    void menuKeysOpenThePulseCountsMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
    void menuKeysOpenThePulseCountsMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        pulseCountEdit->setFocus();

        QTest::keyClick(pulseCountEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // The popup is looked up as soon as the key click returns, so the menu has to open without
        // blocking in an event loop of its own.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QVERIFY(!menu->actions().isEmpty());
    }
};

QTEST_MAIN(tst_OstrineKeyboard)
#include "tst_OstrineKeyboard.moc"
