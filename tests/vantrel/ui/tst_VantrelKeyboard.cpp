// Every action of the measurement window and its trend and recording windows
// from the keyboard: the line panels' and the plots' menus from Shift+F10 and
// the Menu key, Enter on a panel, the arrow keys in the grid and Tab entering
// and leaving it at one panel, the focus frame of the focused panel, Escape
// closing trend and recording windows, the window's shortcuts from its trend
// windows, and the menus' mnemonics.
#include "fake/FakeKestly.h"
#include "vantrel/ui/LimitsWindow.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"
#include "vantrel/ui/RecordingWindow.h"
#include "vantrel/ui/TrendPlot.h"
#include "vantrel/ui/TrendWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>

namespace {

using vantrel::LinePanel;
using vantrel::MeasurementWindow;
using vantrel::TrendPlot;
using vantrel::TrendWindow;

// Gives the cards consecutive numbers and names: for a count of 2 they are 0xC60 "Card 0" and
// 0xC61 "Card 1". Called after fake::Reset() and before the window is made, so the window finds
// the cards in place.
void scriptCards(int count) {
    fake::script().numCards = count;
    for (int i = 0; i < count; ++i) {
        fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                 "Card " + std::to_string(i), std::nullopt, 0};
    }
}

LinePanel* panelAt(const QWidget& window, int line) {
    return window.findChild<LinePanel*>(QStringLiteral("linePanel%1").arg(line));
}

// With no focus at all the name is empty, so a comparison fails with a readable message instead of
// a null dereference.
QString focusedName() {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused->objectName() : QString();
}

// The letter after the one "&" of `text` (a "&&" is no mnemonic), or none.
std::optional<QChar> mnemonicOf(const QString& text) {
    std::optional<QChar> found;
    // Stops one short of the end, so an "&" as the last character marks nothing, and an empty text
    // does not enter the loop.
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != QLatin1Char('&')) {
            continue;
        }
        if (text[at + 1] == QLatin1Char('&')) {
            // Steps over the second "&" too; otherwise it would be read as a mark of its own. In
            // "Save && &Export" the pair is passed and the result is "e".
            ++at;
            continue;
        }
        if (found) {
            // Two marked letters give the same answer as none, so "&Save &Image" counts as an
            // action without a mnemonic.
            return std::nullopt;
        }
        // In lower case, so that "&Export" and "S&end" collide in mnemonicsApart() as they would
        // on the keyboard.
        found = text[at + 1].toLower();
    }
    return found;
}

// Whether the letters marked in `actions` are one to each action and none twice.
bool mnemonicsApart(const QList<QAction*>& actions) {
    // An empty list passes, while an action without text, such as a separator, makes the whole
    // menu fail.
    QSet<QChar> letters;
    for (const QAction* action : actions) {
        const std::optional<QChar> letter = mnemonicOf(action->text());
        if (!letter || letters.contains(*letter)) {
            return false;
        }
        letters.insert(*letter);
    }
    return true;
}

// Makes `window` the active window, whose shortcuts the keys reach.
bool activate(QWidget* window) {
    // Activation is a request that the window system answers later, so the result is awaited.
    // False means it did not come in time; callers check this, since a shortcut sent to an
    // inactive window would have no effect.
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

QMenu* openMenu() {
    // Null when no popup is open or the open one is not a QMenu. It can be asked right after a key
    // click because the menus open without blocking.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

// Each test gets a fresh window that is shown, active and measuring, polled once by hand and then
// left still. Keys are sent straight to the widgets, and what they did is read from the focus, the
// active popup and child windows found by object name, so renaming those objects breaks the tests.
class tst_VantrelKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        scriptCards(2);
        form = std::make_unique<MeasurementWindow>();
        form->show();
        // Focus and shortcuts work in the active window, so no test may send a key before this.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        // After the click, so that polling set going by it does not continue. With the timer
        // stopped nothing repaints the panels between two grabs, which
        // focusFrameOnlyWhileFocused() relies on; the one poll by hand gives them readings.
        form->findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
        form->pollLines();
    }
    void cleanup() {
        // A failed check leaves its test at once, with the menu perhaps still open, and
        // menuKeysOpenThePlotMenu() leaves its menu open in any case. An open popup would take the
        // keys of the next test.
        if (QMenu* menu = openMenu()) {
            menu->close();
        }
        form.reset();
    }

    void menuKeysOpenThePanelMenu_data() { menuKeys(); }
    void menuKeysOpenThePanelMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        LinePanel* panel = panelAt(*form, 4);
        panel->setFocus();

        QTest::keyClick(panel, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QMenu* menu = openMenu();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QStringLiteral("lineMenu"));
        QVERIFY(mnemonicsApart(menu->actions()));
        // At the panel, and the panel's: its trend is the one it shows.
        QVERIFY(panel->rect().contains(panel->mapFromGlobal(menu->pos())));
        // The first action has to be the one that opens the trend. The number in the window's name
        // then shows that the menu acted for panel 4 and not for some other panel.
        menu->actions().at(0)->trigger();
        // trigger() runs the action without closing the menu, as a click on it would.
        menu->close();
        auto* trend = form->findChild<TrendWindow*>(QStringLiteral("trendWindow4"));
        QVERIFY(trend != nullptr);
        QVERIFY(trend->isVisible());
    }

    void menuKeysOpenThePlotMenu_data() { menuKeys(); }
    void menuKeysOpenThePlotMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TrendWindow* trend = form->showTrend(20);
        // The trend is a window of its own, so it has to be active before one of its plots can
        // take the focus.
        QVERIFY(activate(trend));
        auto* plot = trend->findChild<TrendPlot*>(QStringLiteral("dutyCyclePlot"));
        QCOMPARE(plot->focusPolicy(), Qt::StrongFocus);
        plot->setFocus();

        QTest::keyClick(plot, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QMenu* menu = openMenu();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QStringLiteral("trendMenu"));
        // The exact number and order are fixed here; an action added to the menu needs these lines
        // extended.
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("exportDataAction"));
        QCOMPARE(menu->actions().at(1)->objectName(), QStringLiteral("saveImageAction"));
        QVERIFY(mnemonicsApart(menu->actions()));
        QVERIFY(plot->rect().contains(plot->mapFromGlobal(menu->pos())));
    }

    void enterOpensThePanelsTrend_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad's key differs twice from Return: in its key code and in the KeypadModifier it
        // carries. A handler that accepts only unmodified keys would miss it.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterOpensThePanelsTrend() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        LinePanel* panel = panelAt(*form, 7);
        panel->setFocus();

        QTest::keyClick(panel, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        auto* trend = form->findChild<TrendWindow*>(QStringLiteral("trendWindow7"));
        QVERIFY(trend != nullptr);
        QVERIFY(trend->isVisible());
        // One key press opens one window, and for this line alone.
        QCOMPARE(form->findChildren<TrendWindow*>().size(), 1);
    }

    // Three panels to a row at the window's width, lines in order.
    void arrowsMoveBetweenPanels_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("right to the next line") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("right from a row's end to the next row") << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("left to the line before") << 5 << int(Qt::Key_Left) << 4;
        QTest::newRow("left at the first line stays") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("right at the last line stays") << 23 << int(Qt::Key_Right) << 23;
        QTest::newRow("down a row") << 1 << int(Qt::Key_Down) << 4;
        QTest::newRow("up a row") << 4 << int(Qt::Key_Up) << 1;
        QTest::newRow("up from the first row stays") << 2 << int(Qt::Key_Up) << 2;
        QTest::newRow("down from the last row stays") << 22 << int(Qt::Key_Down) << 22;
        QTest::newRow("home to the first line") << 17 << int(Qt::Key_Home) << 0;
        QTest::newRow("end to the last line") << 3 << int(Qt::Key_End) << 23;
    }
    void arrowsMoveBetweenPanels() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        panelAt(*form, from)->setFocus();

        QTest::keyClick(panelAt(*form, from), Qt::Key(key));

        QCOMPARE(focusedName(), QStringLiteral("linePanel%1").arg(to));
    }

    // 24 panels of 4 readings each once made 122 stops; now the grid is one,
    // the panel focused last.
    void tabEntersAndLeavesTheGridAtOnePanel() {
        // A known start for the round. Four presses cover the three stops and one more, which
        // shows that the round closes.
        form->findChild<QWidget*>(QStringLiteral("cardCombo"))->setFocus();
        QStringList visited;
        for (int press = 0; press < 4; ++press) {
            // Sent to whatever has the focus at that moment, because each press moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedName();
        }
        // No panel has had the focus yet, so the grid is entered at panel 0.
        QCOMPARE(visited,
                 (QStringList{"startStopButton", "linePanel0", "cardCombo", "startStopButton"}));

        // From the button into the grid at panel 0, on to panel 23 with End, then out forwards to
        // the combo box. Shift+Tab from there must come back to 23, not to 0, which shows that the
        // grid remembers its panel; one more leaves it backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("cardCombo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("linePanel23"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("startStopButton"));
    }

    void focusFrameOnlyWhileFocused() {
        LinePanel* panel = panelAt(*form, 4);
        const QImage unfocused = panel->grab().toImage();

        // The focus goes to panel 3 first and reaches panel 4 by the arrow key, the way a user
        // gets there.
        panelAt(*form, 3)->setFocus();
        QTest::keyClick(panelAt(*form, 3), Qt::Key_Right);
        QVERIFY(panel->hasFocus());
        const QImage focused = panel->grab().toImage();
        // Moves the focus on to panel 5, so the third picture shows panel 4 after losing it. It
        // must equal the first, with nothing of the frame left behind.
        QTest::keyClick(panel, Qt::Key_Right);
        const QImage left = panel->grab().toImage();

        QVERIFY(focused != unfocused);
        QCOMPARE(left, unfocused);
        // The frame lies inside the bevel and outside every control.
        const QRect inner = panel->rect().adjusted(3, 3, -3, -3);
        // Compares the outer ring, three pixels wide, where the bevel lies: in a panel 100 wide
        // these are columns 0 to 2 and 97 to 99. Pixels further in are free to differ, as the
        // frame is drawn there.
        for (int x = 0; x < panel->width(); ++x) {
            for (int y = 0; y < panel->height(); ++y) {
                if (!inner.contains(x, y)) {
                    QCOMPARE(focused.pixel(x, y), unfocused.pixel(x, y));
                }
            }
        }
    }

    void escapeClosesTrendLimitsAndRecordingWindows() {
        TrendWindow* trend = form->showTrend(20);
        QVERIFY(activate(trend));
        QTest::keyClick(trend, Qt::Key_Escape);
        QVERIFY(!trend->isVisible());

        QWidget* limits = form->showLimits();
        QVERIFY(activate(limits));
        QTest::keyClick(limits, Qt::Key_Escape);
        QVERIFY(!limits->isVisible());

        QTemporaryDir folder;
        // Given a path, so no file dialog opens. The folder is a local that removes itself at the
        // end of the test, after Escape has ended the recording.
        form->startRecording(folder.filePath(QStringLiteral("lines.csv")));
        auto* recording = form->findChild<vantrel::RecordingWindow*>();
        QVERIFY(recording != nullptr);
        QVERIFY(activate(recording));
        QTest::keyClick(recording, Qt::Key_Escape);
        // The recording ends at once, but its window is deleted later from the event loop, hence
        // the retrying check after this one.
        QCOMPARE(form->recording(), nullptr);
        QTRY_VERIFY(form->findChild<vantrel::RecordingWindow*>() == nullptr);
    }

    void windowShortcutsFromATrendWindow() {
        TrendWindow* trend = form->showTrend(20);
        QVERIFY(activate(trend));
        // Emptied first, so that text left from before cannot pass for the copied table.
        QGuiApplication::clipboard()->clear();

        QTest::keyClick(trend, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Line\tPort")));

        // Ctrl+R asks for the file to record to; the dialog is answered No.
        QString asked;
        QTimer answer;
        // The dialog is modal and keeps keyClick() from returning until it is closed, so the
        // answer has to come from a timer started beforehand. It repeats, because its first ticks
        // may find no dialog yet.
        connect(&answer, &QTimer::timeout, this, [&asked] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asked = dialog->windowTitle();
                dialog->reject();
            }
        });
        answer.start(5);
        QTest::keyClick(trend, Qt::Key_R, Qt::ControlModifier);
        // Still empty if no dialog came up, so this also checks that the shortcut reached the main
        // window.
        QCOMPARE(asked, QStringLiteral("Record All Lines"));
        QCOMPARE(form->recording(), nullptr);
    }

private:
    // The rows shared by both menu tests. Keys and modifiers travel as int, and the tests convert
    // them back to the Qt enums.
    static void menuKeys() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }

    // Made in init() and destroyed in cleanup(), so no focus, trend window or recording carries
    // over from one test to the next.
    std::unique_ptr<MeasurementWindow> form;
};

QTEST_MAIN(tst_VantrelKeyboard)
#include "tst_VantrelKeyboard.moc"
