// Ostrine's output window as it opens and as it is handled: its starting
// settings, the names of its controls, the sliders' captions, the keyboard's
// order through the controls, the card list and the buttons' places on a
// resize.
#include "card/StartingSettings.h"
#include "fake/FakeKestly.h"
#include "tests/ostrine/ui/OstrineWindowsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <vector>

using brenlow::kStartingSettings;

class tst_OstrineOutputWindow : public QObject, private OstrineWindowsFixture {
    Q_OBJECT

private slots:
    // The display name is set once for the whole run. The window's own title is still expected
    // without it.
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    void init() { QVERIFY(createOnOneCard()); }
    void cleanup() { destroy(); }

    // Checks the window untouched after its creation. Values that come from kStartingSettings are
    // compared with it, so a changed default passes here, while captions and ranges are written
    // out and have to be changed by hand.
    void createsWithStartingSettings() {
        QCOMPARE(window->windowTitle(), QString("Pulse Train Test"));
        QCOMPARE(window->size(), QSize(400, 225));
        QCOMPARE(cardCombo->count(), 1);
        QCOMPARE(cardCombo->currentText(), QString("[0] XY [0C60]"));
        QCOMPARE(cardCombo->isEditable(), false);
        QCOMPARE(pinCombo->count(), 2);
        QCOMPARE(pinCombo->itemText(0), QString("C4 & C5"));
        QCOMPARE(pinCombo->itemText(1), QString("C6 & C7"));
        // The pin pair's number doubles as its index in the list, so the order of the two entries
        // must follow the order of the pairs.
        QCOMPARE(pinCombo->currentIndex(), static_cast<int>(kStartingSettings.pinPair));
        QCOMPARE(pinCombo->maxVisibleItems(), 16);
        QCOMPARE(pulseCountEdit->text().toStdString(), kStartingSettings.pulseCount);
        QCOMPARE(window->findChild<QGroupBox*>("cardGroup")->title(), QString("Card"));
        QCOMPARE(window->findChild<QGroupBox*>("pinGroup")->title(), QString("Pin"));
        QCOMPARE(window->findChild<QGroupBox*>("pulseCountGroup")->title(), QString("Pulse Count"));
        // One step of the period is 0.008 µs, so 1250 steps make 10 µs.
        QCOMPARE(periodGroup->title(), QString("Freq: 1250 (10µs)"));
        QCOMPARE(countGroup->title(), QString("Count: 0"));

        // One row of expectations for a slider, so that both sliders go through the same checks.
        struct Slider {
            QSlider* slider;
            int minimum;
            int maximum;
            int position;
        };
        // The period starts at 1, so a period of zero cannot be chosen. The count's range is
        // symmetric and ends at -32767, one short of the lowest 16-bit value.
        for (const Slider& s : {Slider{periodSlider, 1, 65535, kStartingSettings.period},
                                Slider{countSlider, -32767, 32767, kStartingSettings.count}}) {
            QCOMPARE(s.slider->orientation(), Qt::Horizontal);
            QCOMPARE(s.slider->minimum(), s.minimum);
            QCOMPARE(s.slider->maximum(), s.maximum);
            QCOMPARE(s.slider->value(), s.position);
            // A page step and a tick are both 1250, which on the period slider is 10 µs.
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
        // The log's view is built by its first line or its first show. Nothing has been logged
        // here, so without this call logView() would give null to the lines below.
        debugLog->show();
        QVERIFY(logView()->isReadOnly());
        QCOMPARE(logView()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(logView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(logView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // The accessible name may say more than the visible caption: the group titled Pin is announced
    // as Pin Pair, and the slider under Freq as Period.
    void controlsHaveNamesAndAccessibleNames_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("card") << "cardCombo"
                              << "Card";
        QTest::newRow("pin") << "pinCombo"
                             << "Pin Pair";
        QTest::newRow("pulse count") << "pulseCountEdit"
                                     << "Pulse Count";
        QTest::newRow("period slider") << "periodSlider"
                                       << "Period";
        QTest::newRow("count slider") << "countSlider"
                                      << "Count";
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
        // The group boxes carry the same accessible names as the controls inside them.
        QTest::newRow("card box") << "cardGroup"
                                  << "Card";
        QTest::newRow("pin box") << "pinGroup"
                                 << "Pin Pair";
        QTest::newRow("pulse box") << "pulseCountGroup"
                                   << "Pulse Count";
    }

    void controlsHaveNamesAndAccessibleNames() {
        QFETCH(QString, objectName);
        QFETCH(QString, accessibleName);
        const auto* control = window->findChild<QWidget*>(objectName);
        // A misspelt object name in a row fails here instead of crashing on the next line.
        QVERIFY(control != nullptr);
        QCOMPARE(control->accessibleName(), accessibleName);
    }

    // Period captions give the steps and then the time at 0.008 µs a step: 65535 × 0.008 = 524.28.
    // The count is shown as it stands, with its sign.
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
        // In the row with the starting period the value does not change and the slider sends no
        // signal, so that caption must already be right from the window's creation.
        control->setValue(position);
        // Relies on the slider being a direct child of its group box. A widget put between them
        // would make the cast give null.
        QCOMPARE(qobject_cast<QGroupBox*>(control->parentWidget())->title(), caption);
        // The changing caption goes into the accessible description, while the accessible name
        // stays fixed.
        QCOMPARE(control->accessibleDescription(), caption);
    }

    // Home takes a slider to its minimum, so the caption has to follow a move made by key as well
    // as one made by setValue.
    void countSliderLeftEndByKey() {
        countSlider->setFocus();
        QTest::keyClick(countSlider, Qt::Key_Home);
        QCOMPARE(countGroup->title(), QString("Count: -32767"));
    }

    void tabVisitsControlsInKeyboardOrder() {
        window->show();
        // Without an active window QApplication::focusWidget() can be null, and the lines below
        // use it unchecked.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        cardCombo->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Ten controls take ten Tabs to come round, so the list holds eleven names and ends with
        // the one it began with.
        for (int i = 0; i < 10; ++i) {
            // The key goes to whichever control has the focus at that moment, so each step starts
            // where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        const QStringList expected{"cardCombo",      "pinCombo",       "pulseCountEdit",
                                   "periodSlider",   "countSlider",    "updateButton",
                                   "debugLogButton", "directionCheck", "ctrlCheck",
                                   "selectCheck",    "cardCombo"};
        QCOMPARE(visited, expected);
    }

    void failingCardQueryIsListedAsUnknown() {
        // The window reads the cards when it is built, so the script is changed first and create()
        // then replaces the window from init.
        fake::script().numCards = 3;
        // A card whose query fails keeps its place in the list. The later cards keep their own
        // numbers, and the list index still names the card.
        fake::script().cards[1] = fake::CardInfo{false, 0, "", {}, 5};
        // The code is padded to four hex digits but not cut to four: 0xC60 shows as 0C60, and
        // 0x12345 keeps its five digits.
        fake::script().cards[2] = fake::CardInfo{true, 0x12345, "Z", {}, 0};
        QVERIFY(create());
        QCOMPARE(cardCombo->count(), 3);
        QCOMPARE(cardCombo->itemText(1), QString("[1] ???"));
        QCOMPARE(cardCombo->itemText(2), QString("[2] Z [12345]"));
    }

    // The list stays empty, as with no cards, and says why.
    void aCardCountThatFailsIsSaidInTheCardList() {
        // A negative count stands for a failed call, with the reason in countError; a count of
        // zero would mean that there are no cards.
        fake::script().numCards = -1;
        fake::script().countError = EIO;
        QVERIFY(create());
        QCOMPARE(cardCombo->count(), 0);
        QCOMPARE(cardCombo->currentIndex(), -1);
        // The end of the message is the C library's own text for EIO, so this comparison depends
        // on the library and its language.
        const QString why("The driver could not count the cards: Input/output error");
        QCOMPARE(cardCombo->placeholderText(), why);
        QCOMPARE(cardCombo->toolTip(), why);
    }

    // Update Motor Control stays 24 px right of the row's middle: 160 + 64 is 224 at width 400,
    // and 260 + 64 is 324 at width 600. Debug Log keeps to the right edge, as 304 + 96 = 400 and
    // 504 + 96 = 600.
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
        // The row gets its new width after the resize has been handled, so the places are read
        // only once it has arrived.
        QTRY_COMPARE(buttonRow->width(), width);
        QCOMPARE(updateButton->geometry(), updatePlace);
        QCOMPARE(debugLogButton->geometry(), debugLogPlace);
    }

    // A larger desktop message font: every text keeps its room, the rows
    // grow as tall as their controls need, and nothing in the button row
    // covers anything else.
    void largerDesktopFontGrowsInsteadOfClipping_data() {
        // The row names give the window font as three quarters of the message font: 21 × 0.75 is
        // 15.75, rounded to 16, and 28 × 0.75 is 21.
        QTest::addColumn<int>("messagePixels");
        QTest::newRow("message font 21 px: window font 16 px") << 21;
        QTest::newRow("message font 28 px: window font 21 px") << 28;
    }
    void largerDesktopFontGrowsInsteadOfClipping() {
        QFETCH(int, messagePixels);
        const QFont designed = QApplication::font("QMessageBoxLabel");
        QFont large = designed;
        large.setPixelSize(messagePixels);
        QApplication::setFont(large, "QMessageBoxLabel");
        // The window from init was built with the designed font, so it is taken down and built
        // again under the larger one.
        destroy();
        const bool made = createOnOneCard();
        // The font belongs to the whole application. It is put back before the result is checked,
        // because a failing QVERIFY returns at once and would leave the large font to the tests
        // that follow.
        QApplication::setFont(designed, "QMessageBoxLabel");
        QVERIFY(made);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const std::vector<QWidget*> row{directionCheck, ctrlCheck, selectCheck, updateButton,
                                        debugLogButton};
        for (std::size_t k = 0; k < row.size(); ++k) {
            QWidget* control = row[k];
            // Holds the bytes that name points to. Without this variable the pointer would outlive
            // the temporary array.
            const QByteArray nameText = control->objectName().toUtf8();
            const char* name = nameText.constData();
            QVERIFY2(control->width() >= control->sizeHint().width(), name);
            QVERIFY2(control->height() >= control->sizeHint().height(), name);
            // Geometry is measured in the parent's coordinates, so this comparison holds for
            // controls that sit directly in buttonRow.
            QVERIFY2(buttonRow->rect().contains(control->geometry()), name);
            // Starting after k checks each pair once, ten pairs for the five controls.
            for (std::size_t other = k + 1; other < row.size(); ++other) {
                QVERIFY2(!control->geometry().intersects(row[other]->geometry()),
                         qPrintable(name + QStringLiteral(", ") + row[other]->objectName()));
            }
        }
        // 128 px is the button's width at the designed font, so a larger font has to widen it.
        QVERIFY(updateButton->width() > 128);
        for (const char* name :
             {"cardGroup", "pinGroup", "pulseCountGroup", "periodGroup", "countGroup"}) {
            const auto* group = window->findChild<QGroupBox*>(name);
            QVERIFY2(group->height() >= group->minimumSizeHint().height(), name);
        }
        // The bar must be taller than one line of the label's text in the enlarged font.
        QVERIFY(statusBar->height() > statusLabel->fontMetrics().height());
    }
};

QTEST_MAIN(tst_OstrineOutputWindow)
#include "tst_OstrineOutputWindow.moc"
