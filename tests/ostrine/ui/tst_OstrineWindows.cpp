/*
 * Drives the output window and the debug log window together against scripted cards, from their
 * creation through updates and the status flash to saving the log. Before each test init resets
 * the fake, scripts one card and lets create() build both windows and look up the controls by
 * object name. Tests that need other cards change fake::script() and call create() again, because
 * the card list is filled when the window is built. Results are read back from the recorded calls,
 * the log's lines, the signals and the widgets themselves. The flash is mostly stepped by hand, so
 * its colours do not depend on timing.
 */
#include "card/StartingSettings.h"
#include "fake/FakeKestly.h"
#include "ostrine/logic/FlashFade.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using brenlow::kStartingSettings;
using ostrine::DebugLogWindow;
using ostrine::kFlashRed;
using ostrine::OutputWindow;
using ostrine::Rgb;

namespace {

// Turns the fade's own colour type into an opaque QColor, so that it can be compared with a
// palette entry.
QColor toColor(Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Counts the recorded calls that write to a card, by port or by memory, and leaves out queries. A
// complete update makes five.
int countWrites() {
    return static_cast<int>(
        std::count_if(fake::calls().begin(), fake::calls().end(), [](const fake::Call& c) {
            return c.fn == fake::Fn::RelOutPortB || c.fn == fake::Fn::RelOutPortL;
        }));
}

} // namespace

// The windows and the pointers to their controls are members, so a test and its helpers work on
// the pair that create() built last.
class OstrineWindowsTest : public QObject {
    Q_OBJECT

private:
    // Both windows are owned here. The output window is also given a plain pointer to the log,
    // which is why it is the first to go in create() and cleanup().
    std::unique_ptr<OutputWindow> window;
    std::unique_ptr<DebugLogWindow> debugLog;

    // The controls, found by their object names.
    QComboBox* cardCombo = nullptr;
    // These pointers belong to the window's widget tree. They dangle once the window is destroyed,
    // until create() looks them up again.
    QComboBox* pinCombo = nullptr;
    QLineEdit* pulseCountEdit = nullptr;
    QGroupBox* periodGroup = nullptr;
    QSlider* periodSlider = nullptr;
    QGroupBox* countGroup = nullptr;
    QSlider* countSlider = nullptr;
    QWidget* buttonRow = nullptr;
    QCheckBox* directionCheck = nullptr;
    QCheckBox* ctrlCheck = nullptr;
    QCheckBox* selectCheck = nullptr;
    QPushButton* updateButton = nullptr;
    QPushButton* debugLogButton = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* statusLabel = nullptr;
    QTimer* flashTimer = nullptr;
    // Names that the last create() could not find, collected so that one run reports them
    // together.
    QStringList missing;

    // Looks through all levels below parent for a child of this type and name. A miss is noted and
    // gives null instead of ending the search, and create() then reports failure.
    template <class T> T* find(QObject* parent, const char* name) {
        T* found = parent->findChild<T*>(name);
        if (found == nullptr) {
            missing << name;
        }
        return found;
    }

    // Both windows on the fake's cards; false when a control is missing.
    bool create() {
        // The assignment destroys any earlier output window while that window's log still exists.
        // Swapping this line with the next would leave the old window with a pointer to a deleted
        // log.
        window = std::make_unique<OutputWindow>();
        debugLog = std::make_unique<DebugLogWindow>();
        window->setDebugLog(debugLog.get());
        // Forgets the misses of an earlier create(), which would otherwise fail this one.
        missing.clear();
        cardCombo = find<QComboBox>(window.get(), "cardCombo");
        pinCombo = find<QComboBox>(window.get(), "pinCombo");
        pulseCountEdit = find<QLineEdit>(window.get(), "pulseCountEdit");
        periodGroup = find<QGroupBox>(window.get(), "periodGroup");
        periodSlider = find<QSlider>(window.get(), "periodSlider");
        countGroup = find<QGroupBox>(window.get(), "countGroup");
        countSlider = find<QSlider>(window.get(), "countSlider");
        buttonRow = find<QWidget>(window.get(), "buttonRow");
        directionCheck = find<QCheckBox>(window.get(), "directionCheck");
        ctrlCheck = find<QCheckBox>(window.get(), "ctrlCheck");
        selectCheck = find<QCheckBox>(window.get(), "selectCheck");
        updateButton = find<QPushButton>(window.get(), "updateButton");
        debugLogButton = find<QPushButton>(window.get(), "debugLogButton");
        statusBar = find<QStatusBar>(window.get(), "statusBar");
        statusLabel = find<QLabel>(window.get(), "statusLabel");
        flashTimer = find<QTimer>(window.get(), "flashTimer");
        if (!missing.isEmpty()) {
            qWarning() << "controls not found:" << missing;
        }
        return missing.isEmpty();
    }

    // The log's view: built by the log's first line or its first show.
    QPlainTextEdit* logView() const { return debugLog->findChild<QPlainTextEdit*>("logView"); }

    QStringList logLines() const {
        // Before the first line or show there is no view, which here means no lines.
        if (logView() == nullptr) {
            return {};
        }
        const QString text = logView()->toPlainText();
        // Splitting an empty text would give one empty line, so an empty log is answered
        // separately and counts as 0 lines.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    // Reads the colour from the palette, not from the screen, so it works while the window is
    // hidden.
    QColor statusColor() const { return statusBar->palette().color(QPalette::Window); }

    int flashCounter() const { return window->flashFade().counter(); }

    // Changes a copy of the palette and sets it back, so the other colours stay. The new one
    // reaches child widgets that have no window colour of their own.
    void setWindowColor(const QColor& color) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, color);
        window->setPalette(palette);
    }

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    void init() {
        // Reset comes first, so that no script or recorded call of an earlier test is left when
        // the windows are built.
        fake::Reset();
        fake::script().numCards = 1;
        // A card that answers its query, listed as [0] XY [0C60].
        fake::script().cards[0] = fake::CardInfo{true, 0xC60, "XY", {}, 0};
        QVERIFY(create());
    }

    // Takes the windows down after each test, the output window before the log it points to.
    void cleanup() {
        window.reset();
        debugLog.reset();
    }

    // Looks at a window nobody has touched yet. Defaults are taken from kStartingSettings, while
    // titles, ranges and sizes are written out here.
    void createsWithStartingSettings() {
        QCOMPARE(window->windowTitle(), QString("Pulse Train Test"));
        QCOMPARE(window->size(), QSize(400, 225));
        QCOMPARE(cardCombo->count(), 1);
        QCOMPARE(cardCombo->currentText(), QString("[0] XY [0C60]"));
        QCOMPARE(cardCombo->isEditable(), false);
        QCOMPARE(pinCombo->count(), 2);
        QCOMPARE(pinCombo->itemText(0), QString("C4 & C5"));
        QCOMPARE(pinCombo->itemText(1), QString("C6 & C7"));
        // The enum's value is used as the list index, so the pairs and the entries must stay in
        // the same order.
        QCOMPARE(pinCombo->currentIndex(), static_cast<int>(kStartingSettings.pinPair));
        QCOMPARE(pinCombo->maxVisibleItems(), 16);
        QCOMPARE(pulseCountEdit->text().toStdString(), kStartingSettings.pulseCount);
        QCOMPARE(window->findChild<QGroupBox*>("cardGroup")->title(), QString("Card"));
        QCOMPARE(window->findChild<QGroupBox*>("pinGroup")->title(), QString("Pin"));
        QCOMPARE(window->findChild<QGroupBox*>("pulseCountGroup")->title(), QString("Pulse Count"));
        QCOMPARE(periodGroup->title(), QString("Freq: 1250 (10µs)"));
        QCOMPARE(countGroup->title(), QString("Count: 0"));

        // Expected limits and start for one slider; the loop applies the shared checks to both.
        struct Slider {
            QSlider* slider;
            int minimum;
            int maximum;
            int position;
        };
        // The lowest period is 1, never 0, and the count reaches equally far to both sides of
        // zero.
        for (const Slider& s : {Slider{periodSlider, 1, 65535, kStartingSettings.period},
                                Slider{countSlider, -32767, 32767, kStartingSettings.count}}) {
            QCOMPARE(s.slider->orientation(), Qt::Horizontal);
            QCOMPARE(s.slider->minimum(), s.minimum);
            QCOMPARE(s.slider->maximum(), s.maximum);
            QCOMPARE(s.slider->value(), s.position);
            QCOMPARE(s.slider->pageStep(), 1250);
            QCOMPARE(s.slider->tickInterval(), 1250);
            QCOMPARE(s.slider->tickPosition(), QSlider::TicksBelow);
        }
        QCOMPARE(directionCheck->isChecked(), kStartingSettings.direction);
        QCOMPARE(ctrlCheck->isChecked(), kStartingSettings.ctrl);
        QCOMPARE(selectCheck->isChecked(), kStartingSettings.select);
        QCOMPARE(directionCheck->text(), QString("Direction"));
        QCOMPARE(ctrlCheck->text(), QString("CTRL"));
        QCOMPARE(selectCheck->text(), QString("Select"));
        QCOMPARE(updateButton->text(), QString("Update Motor Control"));
        QVERIFY(updateButton->isDefault());
        QCOMPARE(debugLogButton->text(), QString("Debug Log"));
        QVERIFY(statusLabel->text().isEmpty());
        QCOMPARE(statusLabel->alignment(), Qt::AlignCenter);
        QCOMPARE(flashTimer->interval(), 15);
        QVERIFY(!flashTimer->isActive());
        QCOMPARE(debugLog->windowTitle(), QString("Debug Log"));
        QVERIFY(debugLog->isHidden());
        // Showing the log builds its view. With no line logged yet, logView() would still be null.
        debugLog->show();
        QVERIFY(logView()->isReadOnly());
        QCOMPARE(logView()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(logView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(logView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // The sliders are announced by their whole caption, so their rows hold the starting values and
    // change along with the defaults.
    void controlsHaveNamesAndAccessibleNames_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("card") << "cardCombo"
                              << "Card";
        QTest::newRow("pin") << "pinCombo"
                             << "Pin";
        QTest::newRow("pulse count") << "pulseCountEdit"
                                     << "Pulse Count";
        QTest::newRow("period slider") << "periodSlider"
                                       << "Freq: 1250 (10µs)";
        QTest::newRow("count slider") << "countSlider"
                                      << "Count: 0";
        QTest::newRow("direction") << "directionCheck"
                                   << "Direction";
        QTest::newRow("ctrl") << "ctrlCheck"
                              << "CTRL";
        QTest::newRow("select") << "selectCheck"
                                << "Select";
        QTest::newRow("update") << "updateButton"
                                << "Update Motor Control";
        QTest::newRow("debug log button") << "debugLogButton"
                                          << "Debug Log";
        QTest::newRow("status") << "statusBar"
                                << "Status";
        QTest::newRow("card box") << "cardGroup"
                                  << "Card";
        QTest::newRow("pin box") << "pinGroup"
                                 << "Pin";
        QTest::newRow("pulse box") << "pulseCountGroup"
                                   << "Pulse Count";
    }

    void controlsHaveNamesAndAccessibleNames() {
        QFETCH(QString, objectName);
        QFETCH(QString, accessibleName);
        const auto* control = window->findChild<QWidget*>(objectName);
        // Stops a row with a wrong object name before the null pointer is used.
        QVERIFY(control != nullptr);
        QCOMPARE(control->accessibleName(), accessibleName);
    }

    void logViewIsNamed() {
        // The view has to exist before its name can be read, and the first show builds it.
        debugLog->show();
        QCOMPARE(logView()->accessibleName(), QString("Debug Log"));
    }

    // The time in a period caption is the position times 0.008 µs: 1 gives 0.008, 1250 gives 10
    // and 65535 gives 524.28.
    void sliderCaptions_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("period shortest") << "periodSlider" << 1 << "Freq: 1 (0.008µs)";
        QTest::newRow("period starting") << "periodSlider" << 1250 << "Freq: 1250 (10µs)";
        QTest::newRow("period longest") << "periodSlider" << 65535 << "Freq: 65535 (524.28µs)";
        QTest::newRow("count negative") << "countSlider" << -250 << "Count: -250";
        QTest::newRow("count left end") << "countSlider" << -32767 << "Count: -32767";
        QTest::newRow("count right end") << "countSlider" << 32767 << "Count: 32767";
    }

    void sliderCaptions() {
        QFETCH(QString, slider);
        QFETCH(int, position);
        QFETCH(QString, caption);
        auto* control = window->findChild<QSlider*>(slider);
        QVERIFY(control != nullptr);
        // Setting 1250 changes nothing, since the slider already stands there, so that row checks
        // the caption made at creation.
        control->setValue(position);
        // The caption is the title of the group box that directly holds the slider. Another widget
        // in between would make this cast null.
        QCOMPARE(qobject_cast<QGroupBox*>(control->parentWidget())->title(), caption);
        // The accessible name has to follow each move, or a screen reader would announce an old
        // value.
        QCOMPARE(control->accessibleName(), caption);
    }

    void countSliderLeftEndByKey() {
        countSlider->setFocus();
        // Home sends the slider to its minimum, here -32767.
        QTest::keyClick(countSlider, Qt::Key_Home);
        QCOMPARE(countGroup->title(), QString("Count: -32767"));
    }

    void tabVisitsControlsInKeyboardOrder() {
        window->show();
        // Tab moves the focus only in an active window, and focusWidget() may be null before that.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        cardCombo->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Ten steps through ten controls lead back to the card list, so the first name appears
        // again at the end.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        const QStringList expected{"cardCombo",      "pinCombo",       "pulseCountEdit",
                                   "periodSlider",   "countSlider",    "updateButton",
                                   "debugLogButton", "directionCheck", "ctrlCheck",
                                   "selectCheck",    "cardCombo"};
        QCOMPARE(visited, expected);
    }

    // Checks one plain update from end to end: log, summary, signal and the start of the flash.
    void startingUpdateLogsAndFlashesGreen() {
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        // Puts a text into the label that only the update can replace.
        statusLabel->setText("left over");
        QTest::mouseClick(updateButton, Qt::LeftButton);

        // The card's line comes first, then the writes in the order they are made. The period 1250
        // is 4E2 in hex, and at 8 ns a step it lasts 10 µs, hence 100 kHz.
        const QStringList expected{
            "Card[0]",
            "I/O +3 < 80\tAll ports output",
            "Mem +1500 < 00000000\tTurn off all advanced features",
            "Mem +64 < 000004E2\tMCS Frequency 100 kHz",
            "Mem +68 < 00000000\tMCS Count 0",
            "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5"};
        QCOMPARE(logLines(), expected);
        const QString summary("Generated 3 pulses, 1250/0, on pin C4 & C5");
        QCOMPARE(statusLabel->text(), summary);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), summary);
        // The second argument is the flash colour, green because no write failed.
        QCOMPARE(finished.at(0).at(1).value<QColor>(), QColor(0, 255, 0));
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(window->flashFade().colour(), ostrine::kFlashGreen);
        QVERIFY(statusBar->autoFillBackground());
        QCOMPARE(statusColor(), QColor(0, 255, 0));
        // 256 is the full counter: no tick has run yet.
        QCOMPARE(flashCounter(), 256);
        QVERIFY(flashTimer->isActive());
    }

    // Gives each control a value other than its start and follows it into the log and the summary.
    void updateReadsTheControls() {
        fake::script().numCards = 2;
        fake::script().cards[1] = fake::CardInfo{true, 0x1A, "Second", {}, 0};
        QVERIFY(create());
        // Calls recorded while the windows were built are dropped, as the last loop wants to see
        // card 1 alone.
        fake::calls().clear();
        cardCombo->setCurrentIndex(1);
        pinCombo->setCurrentIndex(1);
        // The pulse count accepts hex with a dollar sign: $20 is reported as 32 pulses.
        pulseCountEdit->setText("$20");
        selectCheck->setChecked(true);
        ctrlCheck->setChecked(true);
        directionCheck->setChecked(true);
        periodSlider->setValue(65535);
        countSlider->setValue(-1);
        updateButton->click();

        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QString("Card[1]"));
        QCOMPARE(lines[2], QString("Mem +1700 < 00000000\tTurn off all advanced features"));
        // 65535 × 8 ns is 524.28 µs, and its inverse is the 1.907 kHz shown.
        QCOMPARE(lines[3], QString("Mem +64 < 0000FFFF\tMCS Frequency 1.90737773708705 kHz"));
        // The sign survives as two's complement in 32 bits: -1 is logged as FFFFFFFF.
        QCOMPARE(lines[4], QString("Mem +68 < FFFFFFFF\tMCS Count -1"));
        QCOMPARE(lines[5],
                 QString("Mem +60 < 0000007C\tEnable MotorControl outputs on bits C6 & C7"));
        QCOMPARE(statusLabel->text(), QString("Generated 32 pulses, 65535/-1, on pin C6 & C7"));
        for (const fake::Call& call : fake::calls()) {
            QCOMPARE(call.card, 1);
        }
    }

    // Each row names the widget that gets the key. Five writes mean that the update ran; a log on
    // show with no writes means that the Debug Log button took the key.
    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("logShown");
        QTest::newRow("pulse count edit") << "pulseCountEdit" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("keypad enter") << "pulseCountEdit" << int(Qt::Key_Enter) << 5 << false;
        QTest::newRow("card list") << "cardCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("pin list") << "pinCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("slider") << "countSlider" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("check box") << "selectCheck" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("update button") << "updateButton" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("focused debug log button takes it")
            << "debugLogButton" << int(Qt::Key_Return) << 0 << true;
    }

    void enterPressesTheDefaultButton() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, writes);
        QFETCH(bool, logShown);
        auto* widget = window->findChild<QWidget*>(target);
        QVERIFY(widget != nullptr);
        fake::calls().clear();
        // The window is not shown here; the key goes straight to the named widget. The keypad's
        // Enter carries its modifier, as a keyboard would send it.
        QTest::keyClick(widget, static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(countWrites(), writes);
        QCOMPARE(debugLog->isVisible(), logShown);
    }

    // No card, no pin pair or no pulses: the update only clears the status
    // text, writes nothing and says it stopped.
    void updateStopsSilently_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pin");
        QTest::addColumn<QString>("pulses");
        QTest::newRow("no cards") << 0 << 0 << "3";
        // Setting index -1 leaves the list with nothing selected.
        QTest::newRow("no pin pair") << 1 << -1 << "3";
        QTest::newRow("no pulses") << 1 << 0 << "0";
        // 65536 has only bit 16 set, so its low 16 bits give zero pulses.
        QTest::newRow("no pulses in the low 16 bits") << 1 << 0 << "65536";
    }

    void updateStopsSilently() {
        QFETCH(int, cards);
        QFETCH(int, pin);
        QFETCH(QString, pulses);
        fake::script().numCards = cards;
        // The first window was built for one card, so a new one is needed for the row's number of
        // cards.
        QVERIFY(create());
        QCOMPARE(cardCombo->count(), cards);
        // One card gives index 0, none gives -1.
        QCOMPARE(cardCombo->currentIndex(), cards - 1);
        pinCombo->setCurrentIndex(pin);
        pulseCountEdit->setText(pulses);
        statusLabel->setText("left over");
        fake::calls().clear();
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        updateButton->click();
        QVERIFY(statusLabel->text().isEmpty());
        // The checks come before any access to the card, so not even a query is recorded.
        QVERIFY(fake::calls().empty());
        QVERIFY(logLines().isEmpty());
        QVERIFY(!flashTimer->isActive());
        QVERIFY(!statusBar->autoFillBackground());
        // The update reports that it stopped and does not report that it finished, so the two
        // signals tell the outcomes apart.
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(finished.count(), 0);
    }

    void failingCardQueryIsListedAsUnknown() {
        fake::script().numCards = 3;
        fake::script().cards[1] = fake::CardInfo{false, 0, "", {}, 5};
        fake::script().cards[2] = fake::CardInfo{true, 0x12345, "Z", {}, 0};
        QVERIFY(create());
        QCOMPARE(cardCombo->count(), 3);
        QCOMPARE(cardCombo->itemText(1), QString("[1] ???"));
        // Four hex digits are the least shown, not the most, so 0x12345 appears whole.
        QCOMPARE(cardCombo->itemText(2), QString("[2] Z [12345]"));
    }

    void pulseTextThatIsNoIntegerShowsTheErrorBox_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "1.5";
        // Too large for a 32-bit integer, so it is refused like letters. 65536 does fit and stops
        // silently instead.
        QTest::newRow("beyond 32 bits") << "99999999999";
    }

    void pulseTextThatIsNoIntegerShowsTheErrorBox() {
        QFETCH(QString, text);
        pulseCountEdit->setText(text);
        statusLabel->setText("left over");
        fake::calls().clear();
        QSignalSpy stopped(window.get(), &OutputWindow::updateStopped);
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        // Has to exist before the click, since the box appears during it.
        MessageBoxCatcher catcher;
        QTest::mouseClick(updateButton, Qt::LeftButton);

        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.last().title, QString("Ostrine"));
        // The text is quoted unchanged, so the user sees what was refused, even if it is empty.
        QCOMPARE(catcher.last().text, "'" + text + "' is not a valid integer value");
        QVERIFY(fake::calls().empty());
        QVERIFY(logLines().isEmpty());
        QVERIFY(statusLabel->text().isEmpty());
        QVERIFY(!flashTimer->isActive());
        // Neither signal is sent here: an unreadable number is reported by the box alone.
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(finished.count(), 0);

        // The window stays usable.
        pulseCountEdit->setText("3");
        updateButton->click();
        QCOMPARE(countWrites(), 5);
        QCOMPARE(finished.count(), 1);
    }

    void failingWriteFlashesRed() {
        // Only the write at offset 68 fails, so the log can show which one it was.
        fake::script().writeStatusAt[0x68] = 0x1F;
        QSignalSpy finished(window.get(), &OutputWindow::updateFinished);
        updateButton->click();
        // The error code is put in front of the line the write would have logged anyway, and the
        // line keeps its place as the fifth.
        QCOMPARE(logLines().value(4), QString("Error 1F on Mem +68 < 00000000\tMCS Count 0"));
        const QString summary("Failed to generate 3 pulses, 1250/0, on pin C4 & C5");
        QCOMPARE(statusLabel->text(), summary);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), summary);
        // A single failure turns the flash red for the whole update.
        QCOMPARE(finished.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(statusColor(), QColor(255, 0, 0));
    }

    // Follows the log through opening, closing and Escape. It has to hide, not be deleted, and go
    // on collecting lines while hidden.
    void logWindowShowsHidesAndKeepsGrowing() {
        // Becomes null if the window deletes itself. The unique_ptr owns the log, so a log that
        // deleted itself on closing would be deleted twice.
        QPointer<DebugLogWindow> guard(debugLog.get());
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());
        QVERIFY(!debugLog->isModal());
        // A second press must leave the log open, as the button shows it and does not toggle it.
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());

        updateButton->click();
        QCOMPARE(logLines().size(), 6);
        QVERIFY(debugLog->close());
        QVERIFY(guard);
        QVERIFY(debugLog->isHidden());
        // Closing the log must not count towards ending the application.
        QVERIFY(!debugLog->testAttribute(Qt::WA_QuitOnClose));

        updateButton->click();
        // The log was hidden during this update and still took its six lines, which makes 12.
        QCOMPARE(logLines().size(), 12);
        // Index 6 is the first line of the second update, so the earlier six are still in front of
        // it.
        QCOMPARE(logLines().value(6), QString("Card[0]"));
        debugLogButton->click();
        QVERIFY(debugLog->isVisible());

        // Escape is sent only when the log is the active window, as it would be for a user.
        QVERIFY(QTest::qWaitForWindowActive(debugLog.get()));
        QTest::keyClick(debugLog.get(), Qt::Key_Escape);
        QVERIFY(debugLog->isHidden());
        QVERIFY(guard);
    }

    void logShowsTheNewestLineFromItsStart() {
        // Checks that the view stands at its end, scrolled fully left, with the cursor at the
        // start of the newest line. The line's number counts from zero.
        const auto showsNewestLineFromItsStart = [&](int newestLine) {
            QVERIFY(QTest::qWaitForWindowExposed(debugLog.get()));
            // The scroll range settles only after the view has been laid out, so the position is
            // waited for.
            QTRY_COMPARE(logView()->verticalScrollBar()->value(),
                         logView()->verticalScrollBar()->maximum());
            // If the lines all fitted, the value and the maximum would both be 0 and the check
            // above would prove nothing.
            QVERIFY(logView()->verticalScrollBar()->maximum() > 0);
            QCOMPARE(logView()->horizontalScrollBar()->value(), 0);
            QCOMPARE(logView()->textCursor().blockNumber(), newestLine);
            QCOMPARE(logView()->textCursor().positionInBlock(), 0);
        };
        for (int update = 0; update < 4; ++update) {
            updateButton->click();
        }
        debugLogButton->click();
        // Four updates of six lines make 24, so the newest line is number 23.
        showsNewestLineFromItsStart(23);

        // Shown, the log follows its newest lines.
        updateButton->click();
        QTRY_COMPARE(logView()->verticalScrollBar()->value(),
                     logView()->verticalScrollBar()->maximum());
        QCOMPARE(logView()->horizontalScrollBar()->value(), 0);

        // Lines added while the log is hidden must also be in view when it opens again.
        debugLog->close();
        updateButton->click();
        debugLogButton->click();
        // Two more updates bring the log to 36 lines, the last of them number 35.
        showsNewestLineFromItsStart(35);
    }

    void flashFadesToTheWindowColor() {
        // A known window colour, set before the update, lets the fade's steps be worked out by
        // hand.
        setWindowColor(QColor(240, 240, 240));
        fake::script().writeStatus = 0xAA55;
        updateButton->click();
        QCOMPARE(statusColor(), QColor(255, 0, 0));
        // Stops the timer so that the ticks counted are the ones made here.
        flashTimer->stop();

        window->stepFlash();
        QCOMPARE(flashCounter(), 249);
        // After one tick the share is (249 / 256)² = 0.946, so green and blue have come 5.4 % of
        // the way from 0 to 240, which is 13.
        QCOMPARE(statusColor(), QColor(254, 13, 13));

        QList<int> counters{flashCounter()};
        // 36 ticks of 7 take 252 from the 256, and the last tick takes the remaining 4.
        for (int tick = 2; tick <= 37; ++tick) {
            window->stepFlash();
            counters << flashCounter();
            // The share is squared before blending, so the colour falls quickly at first and
            // slowly towards the end.
            const float share = static_cast<float>(flashCounter()) / 256.0f;
            QCOMPARE(statusColor(),
                     toColor(ostrine::blendColors(Rgb{240, 240, 240}, kFlashRed, share * share)));
        }
        QCOMPARE(counters.size(), 37);
        QCOMPARE(counters.value(35), 4);
        QCOMPARE(counters.value(36), 0);
        QCOMPARE(statusColor(), QColor(240, 240, 240));
        // The bar lets go of its background on the tick after the counter reaches zero, not on
        // this one.
        QVERIFY(statusBar->autoFillBackground());
    }

    // The fade itself takes 37 ticks. The one after it stops the timer and returns the colour and
    // font to the window.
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
        // Runs the timer once more, so that the check below sees it being stopped.
        flashTimer->start();
        window->stepFlash();
        QVERIFY(!flashTimer->isActive());
        QVERIFY(!statusBar->autoFillBackground());
        // A palette still marked as the bar's own would keep hiding the window's colour.
        QVERIFY(!statusBar->testAttribute(Qt::WA_SetPalette));
        QVERIFY(!statusBar->testAttribute(Qt::WA_SetFont));
        // This is the colour set in the middle of the flash, taken up as soon as the bar inherits
        // again.
        QCOMPARE(statusColor(), QColor(200, 10, 10));

        // Later changes of colour and font must reach the bar and its label without another
        // update.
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
        // The timer cannot fire in this loop, as no events are handled, so ten steps take exactly
        // 70 off the counter.
        for (int tick = 0; tick < 10; ++tick) {
            window->stepFlash();
        }
        QCOMPARE(flashCounter(), 256 - 70);
        // Fails the I/O write at offset 3, so the restarted flash has to change from green to red
        // too.
        fake::script().writeStatusAt[3] = 0x1F;
        updateButton->click();
        QCOMPARE(flashCounter(), 256);
        QCOMPARE(statusColor(), QColor(255, 0, 0));
        QVERIFY(flashTimer->isActive());
        window->stepFlash();
        QCOMPARE(flashCounter(), 249);
        const float share = 249.0f / 256.0f;
        // This test sets no window colour, so the blend starts from whatever the platform gives.
        const QColor windowColor = window->palette().window().color();
        QCOMPARE(statusColor(),
                 toColor(ostrine::blendColors(Rgb{static_cast<uint8_t>(windowColor.red()),
                                                  static_cast<uint8_t>(windowColor.green()),
                                                  static_cast<uint8_t>(windowColor.blue())},
                                              kFlashRed, share * share)));
    }

    void flashRunsOnItsTimerAndEnds() {
        updateButton->click();
        // 38 ticks of 15 ms last about 0.6 s; the wait is far longer, so that a busy machine does
        // not fail it.
        QTRY_VERIFY_WITH_TIMEOUT(!flashTimer->isActive(), 10000);
        QCOMPARE(flashCounter(), 0);
        QVERIFY(!statusBar->autoFillBackground());
        // The summary stays readable after the colour has gone.
        QCOMPARE(statusLabel->text(), QString("Generated 3 pulses, 1250/0, on pin C4 & C5"));
    }

    // The places follow the width. The update button's left edge is half the width less 40: 160 at
    // 400 and 260 at 600. The log button ends at the right edge in both rows.
    void buttonsKeepTheirPlacesOnResize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("updatePlace");
        QTest::addColumn<QRect>("debugLogPlace");
        QTest::newRow("starting width") << 400 << QRect(160, 15, 128, 24) << QRect(304, 29, 96, 24);
        QTest::newRow("wider") << 600 << QRect(260, 15, 128, 24) << QRect(504, 29, 96, 24);
    }

    void buttonsKeepTheirPlacesOnResize() {
        QFETCH(int, width);
        QFETCH(QRect, updatePlace);
        QFETCH(QRect, debugLogPlace);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->resize(width, 225);
        // The layout follows the resize through events, so the row's width is waited for before
        // the buttons are measured.
        QTRY_COMPARE(buttonRow->width(), width);
        QCOMPARE(updateButton->geometry(), updatePlace);
        QCOMPARE(debugLogButton->geometry(), debugLogPlace);
    }

    void saveAsWritesTheLogAsItStands() {
        updateButton->click();
        // The micro sign takes two bytes in UTF-8, so a file written in another encoding would not
        // match.
        debugLog->appendLine(QString::fromUtf8("C4 & C5: period 1250 \u00b5s"));
        // The folder and what was saved in it are removed when the test ends.
        QTemporaryDir folder;
        const QString path = folder.filePath("log.txt");

        // saveAs returns the error's text, so an empty string means that the file was written.
        QCOMPARE(debugLog->saveAs(path), QString());

        QFile file(path);
        // Opened without text mode, so the bytes are compared as they lie on the disk.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QCOMPARE(saved, logView()->toPlainText().toUtf8());
        QVERIFY(saved.endsWith(QString::fromUtf8("1250 \u00b5s").toUtf8()));
        // The folder does not exist, so the file cannot be created and a message has to come back.
        QVERIFY(!debugLog->saveAs("/nonexistent-folder/log.txt").isEmpty());
    }

    // A hidden log that no line has reached has no view yet; the first line
    // or the first show builds it, with everything that came before.
    void logViewIsBuiltWhenFirstNeeded() {
        QTemporaryDir folder;
        // Two passes, because either a line or a show may come first, and each has to build the
        // view from nothing.
        for (const bool lineFirst : {true, false}) {
            DebugLogWindow fresh;
            QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") == nullptr);
            const QString emptyPath = folder.filePath("empty.txt");
            // Saving works without a view and writes an empty file. It must not build the view as
            // a side effect, which is checked again below.
            QCOMPARE(fresh.saveAs(emptyPath), QString());
            QFile empty(emptyPath);
            QVERIFY(empty.open(QIODevice::ReadOnly));
            QCOMPARE(empty.readAll(), QByteArray());
            QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") == nullptr);

            if (lineFirst) {
                fresh.appendLine("first");
                QVERIFY(fresh.findChild<QPlainTextEdit*>("logView") != nullptr);
            }
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            auto* view = fresh.findChild<QPlainTextEdit*>("logView");
            QVERIFY(view != nullptr);
            QVERIFY(view->isVisible());
            // The view fills the window from its first show, although it was not there when the
            // window was created.
            QCOMPARE(view->geometry(), fresh.rect());
            QCOMPARE(view->toPlainText(), lineFirst ? QString("first") : QString());
            fresh.appendLine("second");
            // Taking the last line suits both passes: it follows the first line in one and stands
            // alone in the other.
            QCOMPARE(view->toPlainText().split('\n').constLast(), QString("second"));
        }
    }

    void logMenuOffersSaveAs() {
        debugLog->show();
        QVERIFY(QTest::qWaitForWindowExposed(debugLog.get()));
        // Sends the view's own signal in place of a right click. The menu has to open without
        // blocking, or the lines below would not be reached while it is open.
        emit logView()->customContextMenuRequested(QPoint(5, 5));

        auto* menu = debugLog->findChild<QMenu*>("logMenu");
        QVERIFY(menu != nullptr);
        // Save As comes last in the menu, and its ellipsis is the single character, not three
        // dots.
        QCOMPARE(menu->actions().constLast()->text(), QString::fromUtf8("Save As\u2026"));
        // Closes the popup, so that it does not stay open into the cleanup.
        menu->close();
    }
};

QTEST_MAIN(OstrineWindowsTest)
#include "tst_OstrineWindows.moc"
