/*
 * Tests the main window against scripted fake cards: the card list, starting and stopping the
 * periodic reading, the 24 line panels and the register console. The form fills its card list
 * while it is constructed, so the cards have to be scripted before that. Tests then click buttons
 * or call Timer1Timer directly, and compare the widgets' texts and the calls the fake recorded.
 * FrameAt reaches a line's panel through the flow layout, and BoxCatcher closes the modal message
 * boxes that would otherwise block a test.
 */
#include "FakeKestly.h"
#include "Frame_Config.h"
#include "LabeledEdit.h"
#include "MainUnit.h"
#include "PaintCounter.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Expected caption of the message boxes. It differs from the window's own title, which
// windowAsDesigned checks.
const QString AppTitle = QStringLiteral("Brenlow Phase 2 eTest");

// Card i gets the number 0xC60 + i and the name "Card i", so card 1 is listed as "[1] Card 1
// [0C61]". Entries from an earlier, larger count are not removed; callers that change the count
// call fake::Reset first.
void ScriptCards(int count) {
    fake::script().numCards = count;
    for (int i = 0; i < count; ++i) {
        fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                 "Card " + std::to_string(i), std::nullopt, 0};
    }
}

// Watches for the next modal message box, records its caption and text, runs
// `before` (to stop whatever raised it) and closes it.
class BoxCatcher : public QObject {
public:
    // Construct it before the box can appear. A modal box runs its own event loop, in which this
    // timer keeps firing even though the code that raised the box has not returned yet.
    explicit BoxCatcher(std::function<void()> before = {})
        : fBefore(std::move(before)) {
        connect(&fPoll, &QTimer::timeout, this, [this] {
            // With no modal widget, or one that is not a message box, the cast gives null and the
            // polling goes on.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            // One catcher handles one box: the timer stops here and is not started again, so a
            // second box would stay open.
            fPoll.stop();
            // Calling an empty std::function throws, so the default without an action has to be
            // skipped. The action runs while the box is still open.
            if (fBefore) {
                fBefore();
            }
            title = box->windowTitle();
            text = box->text();
            ++boxes;
            box->done(QMessageBox::Ok);
        });
        fPoll.start(5);
    }
    QString title;
    QString text;
    int boxes = 0;

private:
    std::function<void()> fBefore;
    QTimer fPoll;
};

// Null when the layout has no item at this index, when the item holds no widget, or when the
// widget is not a TBitFrame. The index is the layout position, which equals the line number as
// long as nothing else was added first.
TBitFrame* FrameAt(const TMainForm& form, int index) {
    QLayoutItem* item = form.FlowPanel1->layout()->itemAt(index);
    return item != nullptr ? qobject_cast<TBitFrame*>(item->widget()) : nullptr;
}

} // namespace

class tst_VantrelMainForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(AppTitle); }

    // Runs before each test and each data row. The calls made while the form was built are dropped
    // at the end, so tests count only what they cause themselves.
    void init() {
        fake::Reset();
        ScriptCards(2);
        form = std::make_unique<TMainForm>();
        fake::calls().clear();
    }
    void cleanup() { form.reset(); }

    // --- The window ----------------------------------------------------------

    void windowAsDesigned() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Brenlow Phase 2 Eng Test"));
        QCOMPARE(form->size(), QSize(508, 661));
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("Start Reading"));
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->Timer1->interval(), 1000);
        // Still -1 although the list already has card 0 selected: starting up does not set it,
        // while tickReadsWithTheListsCurrentIndex expects a tick to take it from the list.
        QCOMPARE(form->CardNum, -1);
        for (const char* name : {"CardCombo", "Panel1", "ButtonShowPulseMeasurements", "FlowPanel1",
                                 "OffPanel", "Label1", "OffEdit", "DataPanel", "Label2", "DataEdit",
                                 "MemGroup", "MWrite8Button", "MWrite16Button", "MWrite32Button",
                                 "MRead8Button", "MRead16Button", "MRead32Button", "LogMemo"}) {
            QVERIFY2(form->findChild<QWidget*>(QLatin1String(name)) != nullptr, name);
        }
        // A QTimer is not a widget, so the loop above cannot find it and it is looked up on its
        // own.
        QVERIFY(form->findChild<QTimer*>(QStringLiteral("Timer1")) == form->Timer1);

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->Panel1->isVisible());
        // Top-aligned controls keep 3 pixels on every side; the hidden
        // console takes no room.
        const QRect combo = form->CardCombo->geometry();
        const QRect button = form->ButtonShowPulseMeasurements->geometry();
        const QRect flow = form->FlowPanel1->geometry();
        QCOMPARE(combo.topLeft(), QPoint(3, 3));
        QCOMPARE(combo.width(), 508 - 6);
        // QRect::bottom() is the last row inside, so + 1 is the first row below it. The 6 pixels
        // are the 3 below the list and the 3 above the button.
        QCOMPARE(button.top(), combo.bottom() + 1 + 6);
        QCOMPARE(button.left(), 3);
        QCOMPARE(button.width(), 508 - 6);
        QCOMPARE(button.height(), 25);
        // The flow panel has no margin of its own, so only the button's 3 pixels separate them. It
        // reaches the last pixel row, 660 in a window 661 high.
        QCOMPARE(flow.top(), button.bottom() + 1 + 3);
        QCOMPARE(flow.left(), 0);
        QCOMPARE(flow.width(), 508);
        QCOMPARE(flow.bottom(), 660);
    }

    // In the failing row the count stays 3 while card 1's entry is missing, so its query fails.
    // The error text must take position 1, because the list index is used as the card number.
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
        fake::Reset();
        ScriptCards(count);
        // Erases by card number; -1 matches no entry and leaves the cards as they are.
        fake::script().cards.erase(failing);

        // The form from init has already read its list, so a new one is needed to see these cards.
        const TMainForm fresh;

        QStringList shown;
        for (int i = 0; i < fresh.CardCombo->count(); ++i) {
            shown << fresh.CardCombo->itemText(i);
        }
        QCOMPARE(shown, entries);
        QCOMPARE(fresh.CardCombo->currentIndex(), selected);
    }

    // --- Start, Stop and the panels ------------------------------------------

    void firstStartCreatesTheLinesInOrder() {
        form->show();
        form->ButtonShowPulseMeasurements->click();

        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("&Stop Reading"));
        QCOMPARE(form->FlowPanel1->layout()->count(), 24);
        const QColor buttonFace = form->palette().color(QPalette::Button);
        const QColor portB = form->palette().color(QPalette::Mid);
        // If both colours were the same, the colour check in the loop could not tell port B from
        // its neighbours.
        QVERIFY(portB != buttonFace);
        for (int k = 0; k < 24; ++k) {
            TBitFrame* frame = FrameAt(*form, k);
            QVERIFY(frame != nullptr);
            QCOMPARE(frame->objectName(), QStringLiteral("BitFrame%1").arg(k));
            QCOMPARE(frame->BitIndex(), k);
            // For k = 23, 23 / 8 = 2 gives C and 23 % 8 = 7 gives the digit, so "Bit 23 (Port
            // C7)".
            QCOMPARE(
                frame->BitNameLabel->text(),
                QStringLiteral("Bit %1 (Port %2%3)").arg(k).arg(QChar(u'A' + k / 8)).arg(k % 8));
            QVERIFY(frame->isVisibleTo(form.get()));
            QCOMPARE(frame->Color(), k / 8 == 1 ? portB : buttonFace);
        }
        // Three panels to a row, inside the bevel and the border.
        QCOMPARE(FrameAt(*form, 0)->pos(), QPoint(2, 2));
        QCOMPARE(FrameAt(*form, 1)->pos(), QPoint(2 + 166, 2));
        QCOMPARE(FrameAt(*form, 2)->pos(), QPoint(2 + 2 * 166, 2));
        QCOMPARE(FrameAt(*form, 3)->pos(), QPoint(2, 2 + 123));
        QCOMPARE(FrameAt(*form, 23)->pos(), QPoint(2 + 2 * 166, 2 + 7 * 123));
    }

    void stopThenStartReusesThePanels() {
        form->ButtonShowPulseMeasurements->click();
        // Called directly so that the panels have readings at once, without waiting for the timer.
        // Stopping must leave those readings on display.
        form->Timer1Timer();
        const QString shown = FrameAt(*form, 0)->DutyCycleEdit->text();

        form->ButtonShowPulseMeasurements->click();
        QVERIFY(!form->Timer1->isActive());
        // The ampersand marks a shortcut letter. The caption before the first start has none, so
        // it differs from the one after a stop.
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("&Start Reading"));
        QCOMPARE(FrameAt(*form, 0)->DutyCycleEdit->text(), shown);

        form->ButtonShowPulseMeasurements->click();
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("&Stop Reading"));
        // This search finds panels anywhere under the form, the layout count only those placed in
        // it. Together they show that a second start neither creates panels nor adds the old ones
        // again.
        QCOMPARE(form->findChildren<TBitFrame*>().size(), 24);
        QCOMPARE(form->FlowPanel1->layout()->count(), 24);
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(FrameAt(*form, k)->BitIndex(), k);
            QCOMPARE(FrameAt(*form, k)->objectName(), QStringLiteral("BitFrame%1").arg(k));
        }
    }

    void tickReadsWithTheListsCurrentIndex_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("card");
        QTest::newRow("first card") << 2 << 0 << 0;
        QTest::newRow("card picked after start") << 3 << 2 << 2;
        // An empty list has the index -1, and the tick still makes its reads with that card
        // number.
        QTest::newRow("no cards") << 0 << -1 << -1;
    }
    void tickReadsWithTheListsCurrentIndex() {
        QFETCH(int, cards);
        QFETCH(int, pick);
        QFETCH(int, card);
        fake::Reset();
        ScriptCards(cards);
        TMainForm fresh;
        fresh.ButtonShowPulseMeasurements->click();
        // Leaves the direct Timer1Timer call below as the only tick, so the number of calls is
        // exact.
        fresh.Timer1->stop();
        fresh.CardCombo->setCurrentIndex(pick);
        fake::calls().clear();

        fresh.Timer1Timer();

        QCOMPARE(fresh.CardNum, card);
        const std::vector<fake::Call>& calls = fake::calls();
        // 24 lines with five registers each.
        QCOMPARE(calls.size(), 120u);
        const uint32_t offsets[] = {0x30, 0x34, 0x1C, 0x20, 0x24};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const uint32_t line = static_cast<uint32_t>(i / 5);
            QCOMPARE(calls[i].card, card);
            QCOMPARE(calls[i].offset, (line + 1) * 0x100 + offsets[i % 5]);
            // The register at 0x1C is read with the 32-bit call, the other four with the 16-bit
            // one.
            QCOMPARE(calls[i].fn, i % 5 == 2 ? fake::Fn::RelInPortL : fake::Fn::RelInPort);
        }
    }

    void tickShowsEveryLineItsOwnReadings() {
        // Line n's period is (n + 1) * 125 counts: 1 MHz / (n + 1).
        fake::script().answer = [](const fake::Call& call) -> uint32_t {
            return (call.offset & 0xFF) == 0x1C ? (call.offset >> 8) * 125 : 1;
        };
        form->ButtonShowPulseMeasurements->click();
        form->Timer1->stop();

        form->Timer1Timer();

        QCOMPARE(FrameAt(*form, 0)->FrequencyEdit->text(), QStringLiteral("1 MHz"));
        QCOMPARE(FrameAt(*form, 1)->FrequencyEdit->text(), QStringLiteral("500 KHz"));
        QCOMPARE(FrameAt(*form, 2)->FrequencyEdit->text(), QStringLiteral("333.333 KHz"));
        // 125 MHz / 3000 counts is 41.6666 KHz, so the third decimal is rounded up, not cut off.
        QCOMPARE(FrameAt(*form, 23)->FrequencyEdit->text(), QStringLiteral("41.667 KHz"));
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(FrameAt(*form, k)->DutyCycleEdit->text(), QStringLiteral("50.00%"));
            QCOMPARE(FrameAt(*form, k)->HiPulseEdit->text(), QString::fromUtf8("8\u00b5s"));
        }
    }

    void steadyTickSetsNoTextAndPaintsNothing() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ButtonShowPulseMeasurements->click();
        form->Timer1->stop();
        form->Timer1Timer();
        // Lets the paints from the first tick happen before the counters are attached; otherwise
        // they would be counted against the second tick.
        QCoreApplication::processEvents();

        const QList<TLabeledEdit*> edits = form->FlowPanel1->findChildren<TLabeledEdit*>();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        std::vector<PaintCounter*> paints;
        for (TLabeledEdit* edit : edits) {
            spies.push_back(std::make_unique<QSignalSpy>(edit, &QLineEdit::textChanged));
            paints.push_back(new PaintCounter(edit));
        }

        form->Timer1Timer();
        QCoreApplication::processEvents();

        for (std::size_t i = 0; i < spies.size(); ++i) {
            QCOMPARE(spies[i]->count(), 0);
            QCOMPARE(paints[i]->paints, 0);
        }
    }

    void timerRefreshesThePanelsOnItsOwn() {
        form->ButtonShowPulseMeasurements->click();
        QTRY_COMPARE_WITH_TIMEOUT(FrameAt(*form, 23)->DutyCycleEdit->text(), QStringLiteral("- -"),
                                  5000);
        form->ButtonShowPulseMeasurements->click();
    }

    void childThatIsNotAPanelShowsTheErrorBox() {
        // The flow panel is the label's parent and deletes it. Added before the first start, it
        // takes position 0 in the layout.
        auto* stranger = new QLabel(QStringLiteral("stranger"), form->FlowPanel1);
        form->FlowPanel1->layout()->addWidget(stranger);
        form->ButtonShowPulseMeasurements->click();
        // The action stops the timer while the box is open. Otherwise later ticks could fire in
        // the box's own event loop and raise further boxes, which this catcher no longer closes.
        BoxCatcher catcher([this] { form->Timer1->stop(); });

        QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes, 1, 5000);

        QCOMPARE(catcher.title, AppTitle);
        QVERIFY2(catcher.text.startsWith(QStringLiteral("Invalid class typecast")),
                 qPrintable(catcher.text));
        QVERIFY2(catcher.text.contains(QStringLiteral("QLabel")), qPrintable(catcher.text));
        // The window goes on.
        form->ButtonShowPulseMeasurements->click();
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("&Stop Reading"));
        form->ButtonShowPulseMeasurements->click();
        QCOMPARE(form->ButtonShowPulseMeasurements->text(), QStringLiteral("&Start Reading"));
    }

    // --- Register console ----------------------------------------------------

    void consoleLayout() {
        QCOMPARE(form->OffEdit->text(), QStringLiteral("0"));
        QCOMPARE(form->DataEdit->text(), QStringLiteral("00"));
        QCOMPARE(form->Label1->text(), QStringLiteral("Offset(hex):"));
        QCOMPARE(form->Label2->text(), QStringLiteral("Data(hex):"));
        QCOMPARE(form->Label1->buddy(), form->OffEdit);
        QCOMPARE(form->MemGroup->title(), QStringLiteral("Memory"));
        QCOMPARE(form->MemGroup->geometry(), QRect(2, 46, 268, 88));
        QCOMPARE(form->LogMemo->geometry(), QRect(276, 46, 217, 115));
        QCOMPARE(form->Panel1->height(), 171);
        QCOMPARE(form->Panel1->minimumWidth(), 500);
        struct Row {
            QPushButton* button;
            const char* caption;
            int tag;
            QRect place;
        };
        // Tag holds the access width in bits. The buttons form two rows of three, 80 pixels wide
        // and 86 apart, with writes above reads.
        for (const Row& row :
             {Row{form->MWrite8Button, "8-Bit Write", 8, QRect(8, 16, 80, 32)},
              Row{form->MWrite16Button, "16-Bit Write", 16, QRect(94, 16, 80, 32)},
              Row{form->MWrite32Button, "32-Bit Write", 32, QRect(180, 16, 80, 32)},
              Row{form->MRead8Button, "8-Bit Read", 8, QRect(8, 48, 80, 32)},
              Row{form->MRead16Button, "16-Bit Read", 16, QRect(94, 48, 80, 32)},
              Row{form->MRead32Button, "32-Bit Read", 32, QRect(180, 48, 80, 32)}}) {
            QCOMPARE(row.button->text(), QLatin1String(row.caption));
            QCOMPARE(row.button->property("Tag").toInt(), row.tag);
            QCOMPARE(row.button->geometry(), row.place);
        }
    }

    void logMemoSettings() {
        QVERIFY(form->LogMemo->isReadOnly());
        QCOMPARE(form->LogMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->LogMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next control instead of staying in the memo, so keyboard users can
        // leave it.
        QVERIFY(form->LogMemo->tabChangesFocus());
        // family() gives the name that was asked for, even where that font is not installed. The
        // width comparison at the end checks that the font in use has a fixed pitch.
        QCOMPARE(form->LogMemo->font().family(), QStringLiteral("Lucida Console"));
        // Only the face changes: the size is the window's.
        QCOMPARE(form->LogMemo->font().pixelSize(), form->font().pixelSize());
        const QFontMetrics metrics(form->LogMemo->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
                 metrics.horizontalAdvance(QStringLiteral("MMMM")));
    }

    // mapping is the status that the mapping call returns, and it is the status a read logs. A
    // value other than 0 does not prevent the read, as the last row shows.
    void read_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("mapping");
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16-bit") << "MRead16Button"
                                << "40" << 0x40u << 0x1234u << 0 << int(fake::Fn::RelInPort)
                                << "Mem +40 > 1234 Status: 0000"
                                << "1234";
        QTest::newRow("32-bit all ones")
            << "MRead32Button"
            << "0" << 0u << 0xFFFFFFFFu << 0 << int(fake::Fn::RelInPortL)
            << "Mem +0 > FFFFFFFF Status: 0000"
            << "FFFFFFFF";
        // 0x12345 & 0xFFFF = 0x2345, both in the call and in the log.
        QTest::newRow("offset keeps its low 16 bits")
            << "MRead8Button"
            << "12345" << 0x2345u << 0x7u << 0 << int(fake::Fn::RelInPortB)
            << "Mem +2345 > 07 Status: 0000"
            << "07";
        // The log cuts the value to the width of the button, 0x1AB & 0xFF = AB, while the data box
        // shows it uncut.
        QTest::newRow("8-bit read shows the whole 16-bit result")
            << "MRead8Button"
            << "1c" << 0x1Cu << 0x1ABu << 0 << int(fake::Fn::RelInPortB)
            << "Mem +1C > AB Status: 0000"
            << "1AB";
        QTest::newRow("failed mapping still reads")
            << "MRead16Button"
            << "10" << 0x10u << 0xBEEFu << 0xAA55 << int(fake::Fn::RelInPort)
            << "Mem +10 > BEEF Status: AA55"
            << "BEEF";
    }
    void read() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(uint, offset);
        QFETCH(uint, value);
        QFETCH(int, mapping);
        QFETCH(int, fn);
        QFETCH(QString, logged);
        QFETCH(QString, shown);
        fake::script().reads[offset] = value;
        fake::script().mappingStatus[false] = static_cast<uint16_t>(mapping);
        // Card 1 instead of the preselected 0, so the recorded calls prove that the console uses
        // the list's selection, without reading having been started.
        form->CardCombo->setCurrentIndex(1);
        form->OffEdit->setText(offsetText);
        // Not valid hex on purpose: a read must not parse this box, only overwrite it.
        form->DataEdit->setText(QStringLiteral("not read"));

        form->findChild<QPushButton*>(button)->click();

        QCOMPARE(form->LogMemo->toPlainText(), logged);
        QCOMPARE(form->DataEdit->text(), shown);
        // Comparing the whole record fixes the order, mapping before the read, and rules out
        // additional calls.
        const std::vector<fake::Call> expected{
            {fake::Fn::RelChangeMapping, 1, 0, 0, static_cast<uint32_t>(mapping)},
            {static_cast<fake::Fn>(fn), 1, offset, 0, value}};
        QVERIFY(fake::calls() == expected);
    }

    // Data is cut to the button's width before the call: 0xABCDE becomes DE for 8 bits and BCDE
    // for 16. The log pads it to 2, 4 or 8 digits. The mapping succeeds in these rows, so the
    // status logged is that of the write.
    void write_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<int>("mapping");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("fn");
        QTest::addColumn<uint>("written");
        QTest::newRow("8-bit keeps the low byte") << "MWrite8Button"
                                                  << "0"
                                                  << "ABCDE" << 0 << 0 << "Mem +0 < DE Status: 0000"
                                                  << int(fake::Fn::RelOutPortB) << 0xDEu;
        QTest::newRow("8-bit of 1FF")
            << "MWrite8Button"
            << "0"
            << "1FF" << 0 << 0 << "Mem +0 < FF Status: 0000" << int(fake::Fn::RelOutPortB) << 0xFFu;
        QTest::newRow("16-bit") << "MWrite16Button"
                                << "12345"
                                << "ABCDE" << 0 << 0 << "Mem +2345 < BCDE Status: 0000"
                                << int(fake::Fn::RelOutPort) << 0xBCDEu;
        QTest::newRow("32-bit") << "MWrite32Button"
                                << "60"
                                << "FFFFFFFF" << 0 << 0 << "Mem +60 < FFFFFFFF Status: 0000"
                                << int(fake::Fn::RelOutPortL) << 0xFFFFFFFFu;
        QTest::newRow("failed write logs its own status")
            << "MWrite32Button"
            << "60"
            << "1" << 0 << 0x1F << "Mem +60 < 00000001 Status: 001F" << int(fake::Fn::RelOutPortL)
            << 1u;
        QTest::newRow("failed write logs the distinct failure")
            << "MWrite16Button"
            << "60"
            << "1" << 0 << 0xAA55 << "Mem +60 < 0001 Status: AA55" << int(fake::Fn::RelOutPort)
            << 1u;
    }
    void write() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(QString, dataText);
        QFETCH(int, mapping);
        QFETCH(int, writeStatus);
        QFETCH(QString, logged);
        QFETCH(int, fn);
        QFETCH(uint, written);
        fake::script().mappingStatus[false] = static_cast<uint16_t>(mapping);
        fake::script().writeStatus = static_cast<uint16_t>(writeStatus);
        form->OffEdit->setText(offsetText);
        form->DataEdit->setText(dataText);

        form->findChild<QPushButton*>(button)->click();

        QCOMPARE(form->LogMemo->toPlainText(), logged);
        QCOMPARE(fake::calls().size(), 2u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
        QCOMPARE(fake::calls()[0].value, 0u);
        QCOMPARE(fake::calls()[1].fn, static_cast<fake::Fn>(fn));
        // No card is picked here, so the write goes to the one selected at startup.
        QCOMPARE(fake::calls()[1].card, 0);
        QCOMPARE(fake::calls()[1].value, written);
    }

    // Unlike a read, a write is dropped when the mapping fails. It still gets its log line, with
    // the status of the mapping.
    void writeAfterFailedMappingIsNotMade() {
        fake::script().mappingStatus[false] = 0xAA55;
        form->OffEdit->setText(QStringLiteral("40"));
        form->DataEdit->setText(QStringLiteral("12"));

        form->MWrite8Button->click();

        QCOMPARE(form->LogMemo->toPlainText(), QStringLiteral("Mem +40 < 12 Status: AA55"));
        QCOMPARE(fake::calls().size(), 1u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
    }

    void logGrowsLineByLine() {
        form->DataEdit->setText(QStringLiteral("1"));
        form->MWrite8Button->click();
        form->MRead16Button->click();
        // The line break stands between entries, with none after the last. The fake does not store
        // the write, so the read at the same offset gives 0.
        QCOMPARE(form->LogMemo->toPlainText(),
                 QStringLiteral("Mem +0 < 01 Status: 0000\nMem +0 > 0000 Status: 0000"));
    }

    // The message quotes the text with a $ in front, so an empty box is reported as '$'.
    void badHexText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<QString>("message");
        QTest::newRow("offset on write") << "MWrite8Button"
                                         << "XYZ"
                                         << "00"
                                         << "'$XYZ' is not a valid integer value";
        QTest::newRow("data on write") << "MWrite32Button"
                                       << "0"
                                       << "G1"
                                       << "'$G1' is not a valid integer value";
        QTest::newRow("empty offset on read") << "MRead16Button"
                                              << ""
                                              << "00"
                                              << "'$' is not a valid integer value";
        // Nine hex digits need 36 bits. Values that fit 32 bits are cut to the access width, but
        // wider ones are refused.
        QTest::newRow("data wider than 32 bits") << "MWrite32Button"
                                                 << "0"
                                                 << "123456789"
                                                 << "'$123456789' is not a valid integer value";
    }
    void badHexText() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(QString, dataText);
        QFETCH(QString, message);
        form->LogMemo->setPlainText(QStringLiteral("earlier line"));
        form->OffEdit->setText(offsetText);
        form->DataEdit->setText(dataText);
        // Has to exist before the click: the box opens inside click(), which returns only after
        // the catcher has closed it. That is why the count can be checked right afterwards without
        // waiting.
        BoxCatcher catcher;

        form->findChild<QPushButton*>(button)->click();

        QCOMPARE(catcher.boxes, 1);
        QCOMPARE(catcher.title, AppTitle);
        QCOMPARE(catcher.text, message);
        // Holds for bad data with a good offset as well, so both texts have to be converted before
        // the mapping call is made.
        QVERIFY(fake::calls().empty());
        QCOMPARE(form->LogMemo->toPlainText(), QStringLiteral("earlier line"));
    }

    void readIgnoresTheDataText() {
        form->DataEdit->setText(QStringLiteral("not hex"));
        form->MRead8Button->click();
        // The unreadable text is replaced by the result, 0 as two digits for an 8-bit read.
        QCOMPARE(form->DataEdit->text(), QStringLiteral("00"));
        QCOMPARE(fake::calls().size(), 2u);
    }

    void resizeHalvesTheInputPanels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("half");
        QTest::newRow("wider") << 700 << 350;
        // 701 / 2 = 350 for both panels, so one pixel column at the right edge stays uncovered.
        QTest::newRow("odd width rounds down") << 701 << 350;
    }
    void resizeHalvesTheInputPanels() {
        QFETCH(int, width);
        QFETCH(int, half);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Taken before the resize, because only the horizontal position and the width may change.
        const int top = form->OffPanel->y();
        const int height = form->OffPanel->height();

        form->resize(width, 661);

        // The resize may take effect only after events have been processed, hence the retrying
        // comparison.
        QTRY_COMPARE(form->OffPanel->geometry(), QRect(0, top, half, height));
        QCOMPARE(form->DataPanel->geometry(), QRect(half, top, half, height));
        // Once the console is shown, caption and box stretch with their panel.
        form->Panel1->setVisible(true);
        QTRY_COMPARE(form->OffEdit->width(), form->OffPanel->contentsRect().width() - 16);
        QCOMPARE(form->Label2->width(), form->DataPanel->contentsRect().width() - 16);
    }

    // --- Accessibility -------------------------------------------------------

    void everyControlHasAnAccessibleName() {
        // The line panels do not exist before the first start, so without this click their
        // controls would be left out of the check.
        form->ButtonShowPulseMeasurements->click();
        form->Timer1->stop();
        int checked = 0;
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Skips widgets without a name and those that Qt creates for its own use, whose names
            // begin with qt_.
            if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, qPrintable(name));
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
            ++checked;
        }
        // Guards against a loop that skipped nearly everything: more than 24 * 9 = 216 widgets
        // must have been checked, which the window's own controls cannot reach without the panels.
        QVERIFY(checked > 24 * 9);
    }

private:
    // Created in init and destroyed in cleanup, so no widget state passes from one test to the
    // next.
    std::unique_ptr<TMainForm> form;
};

QTEST_MAIN(tst_VantrelMainForm)
#include "tst_VantrelMainForm.moc"
