#include "FakeKestly.h"
#include "Flash.h"
#include "LogUnit.h"
#include "MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QColor ToColor(Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

int CountWrites() {
    return static_cast<int>(
        std::count_if(fake::calls().begin(), fake::calls().end(), [](const fake::Call& c) {
            return c.fn == fake::Fn::RelOutPortB || c.fn == fake::Fn::RelOutPortL;
        }));
}

// Answers the next modal message box with OK and keeps its caption and text.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher() {
        connect(&fPoll, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                ++seen;
                box->accept();
            }
        });
        fPoll.start(5);
    }

    QString title;
    QString text;
    int seen = 0;

private:
    QTimer fPoll;
};

} // namespace

class OstrineWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TLogForm> logForm;

    void Create() {
        form = std::make_unique<TMainForm>();
        logForm = std::make_unique<TLogForm>();
        form->SetLogForm(logForm.get());
    }

    QStringList LogLines() const {
        const QString text = logForm->LogMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    QColor StatusColor() const { return form->MainStatus->palette().color(QPalette::Window); }

    int Tag() const { return form->FlashTime->property("tag").toInt(); }

    void SetWindowColor(const QColor& color) {
        QPalette palette = form->palette();
        palette.setColor(QPalette::Window, color);
        form->setPalette(palette);
    }

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Ostrine"); }

    void init() {
        fake::Reset();
        fake::script().numCards = 1;
        fake::script().cards[0] = fake::CardInfo{true, 0xC60, "XY", {}, 0};
        Create();
    }

    void cleanup() {
        form.reset();
        logForm.reset();
    }

    void createsWithDesignedSettings() {
        QCOMPARE(form->windowTitle(), QString("Pulse Train Test"));
        QCOMPARE(form->size(), QSize(400, 225));
        QCOMPARE(form->CardCombo->count(), 1);
        QCOMPARE(form->CardCombo->currentText(), QString("[0] XY [0C60]"));
        QCOMPARE(form->CardCombo->isEditable(), false);
        QCOMPARE(form->PinCombo->count(), 2);
        QCOMPARE(form->PinCombo->itemText(0), QString("C4 & C5"));
        QCOMPARE(form->PinCombo->itemText(1), QString("C6 & C7"));
        QCOMPARE(form->PinCombo->currentIndex(), 0);
        QCOMPARE(form->PinCombo->maxVisibleItems(), 16);
        QCOMPARE(form->PulseCountEdit->text(), QString("3"));
        QCOMPARE(form->GroupBox2->title(), QString("Card"));
        QCOMPARE(form->GroupBox1->title(), QString("Pin"));
        QCOMPARE(form->GroupBox3->title(), QString("Pulse Count"));
        QCOMPARE(form->MotorControlFrequencyGroup->title(), QString("Freq: 1250 (10µs)"));
        QCOMPARE(form->MotorControlCountGroup->title(), QString("Count: 0"));

        struct Track {
            QSlider* slider;
            int minimum;
            int maximum;
            int position;
        };
        for (const Track& t : {Track{form->MotorControlFrequencyTrack, 1, 65535, 1250},
                               Track{form->MotorControlCountTrack, -32767, 32767, 0}}) {
            QCOMPARE(t.slider->orientation(), Qt::Horizontal);
            QCOMPARE(t.slider->minimum(), t.minimum);
            QCOMPARE(t.slider->maximum(), t.maximum);
            QCOMPARE(t.slider->value(), t.position);
            QCOMPARE(t.slider->pageStep(), 1250);
            QCOMPARE(t.slider->tickInterval(), 1250);
            QCOMPARE(t.slider->tickPosition(), QSlider::TicksBelow);
        }
        for (QCheckBox* box : {form->cbMCS1_DIR, form->cbMCS1_CTRL, form->cbMCS1_SEL}) {
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(form->cbMCS1_DIR->text(), QString("Direction"));
        QCOMPARE(form->cbMCS1_CTRL->text(), QString("CTRL"));
        QCOMPARE(form->cbMCS1_SEL->text(), QString("Select"));
        QCOMPARE(form->GenerateButton->text(), QString("Update Motor Control"));
        QVERIFY(form->GenerateButton->isDefault());
        QCOMPARE(form->LogButton->text(), QString("Debug Log"));
        QVERIFY(form->MainStatusPanel->text().isEmpty());
        QCOMPARE(form->MainStatusPanel->alignment(), Qt::AlignCenter);
        QCOMPARE(form->FlashTime->interval(), 15);
        QVERIFY(!form->FlashTime->isActive());
        QCOMPARE(logForm->windowTitle(), QString("Debug Log"));
        QVERIFY(logForm->isHidden());
        QVERIFY(logForm->LogMemo->isReadOnly());
        QCOMPARE(logForm->LogMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(logForm->LogMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(logForm->LogMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void controlsHaveNamesAndAccessibleNames_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("card") << "CardCombo"
                              << "Card";
        QTest::newRow("pin") << "PinCombo"
                             << "Pin";
        QTest::newRow("pulse count") << "PulseCountEdit"
                                     << "Pulse Count";
        QTest::newRow("period slider") << "MotorControlFrequencyTrack"
                                       << "Freq: 1250 (10µs)";
        QTest::newRow("count slider") << "MotorControlCountTrack"
                                      << "Count: 0";
        QTest::newRow("direction") << "cbMCS1_DIR"
                                   << "Direction";
        QTest::newRow("ctrl") << "cbMCS1_CTRL"
                              << "CTRL";
        QTest::newRow("select") << "cbMCS1_SEL"
                                << "Select";
        QTest::newRow("update") << "GenerateButton"
                                << "Update Motor Control";
        QTest::newRow("log button") << "LogButton"
                                    << "Debug Log";
        QTest::newRow("status") << "MainStatus"
                                << "Status";
        QTest::newRow("card box") << "GroupBox2"
                                  << "Card";
        QTest::newRow("pin box") << "GroupBox1"
                                 << "Pin";
        QTest::newRow("pulse box") << "GroupBox3"
                                   << "Pulse Count";
    }

    void controlsHaveNamesAndAccessibleNames() {
        QFETCH(QString, objectName);
        QFETCH(QString, accessibleName);
        const auto* control = form->findChild<QWidget*>(objectName);
        QVERIFY(control != nullptr);
        QCOMPARE(control->accessibleName(), accessibleName);
    }

    void logMemoIsNamed() {
        QCOMPARE(logForm->LogMemo->objectName(), QString("LogMemo"));
        QCOMPARE(logForm->LogMemo->accessibleName(), QString("Debug Log"));
    }

    void sliderCaptions_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("period shortest")
            << "MotorControlFrequencyTrack" << 1 << "Freq: 1 (0.008µs)";
        QTest::newRow("period designed")
            << "MotorControlFrequencyTrack" << 1250 << "Freq: 1250 (10µs)";
        QTest::newRow("period longest")
            << "MotorControlFrequencyTrack" << 65535 << "Freq: 65535 (524.28µs)";
        QTest::newRow("count negative") << "MotorControlCountTrack" << -250 << "Count: -250";
        QTest::newRow("count left end") << "MotorControlCountTrack" << -32767 << "Count: -32767";
        QTest::newRow("count right end") << "MotorControlCountTrack" << 32767 << "Count: 32767";
    }

    void sliderCaptions() {
        QFETCH(QString, track);
        QFETCH(int, position);
        QFETCH(QString, caption);
        auto* slider = form->findChild<QSlider*>(track);
        QVERIFY(slider != nullptr);
        slider->setValue(position);
        QCOMPARE(qobject_cast<QGroupBox*>(slider->parentWidget())->title(), caption);
        QCOMPARE(slider->accessibleName(), caption);
    }

    void countSliderLeftEndByKey() {
        form->MotorControlCountTrack->setFocus();
        QTest::keyClick(form->MotorControlCountTrack, Qt::Key_Home);
        QCOMPARE(form->MotorControlCountGroup->title(), QString("Count: -32767"));
    }

    void tabVisitsControlsInKeyboardOrder() {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->CardCombo->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        const QStringList expected{"CardCombo",
                                   "PinCombo",
                                   "PulseCountEdit",
                                   "MotorControlFrequencyTrack",
                                   "MotorControlCountTrack",
                                   "GenerateButton",
                                   "LogButton",
                                   "cbMCS1_DIR",
                                   "cbMCS1_CTRL",
                                   "cbMCS1_SEL",
                                   "CardCombo"};
        QCOMPARE(visited, expected);
    }

    void designedUpdateLogsAndFlashesGreen() {
        form->MainStatusPanel->setText("left over");
        QTest::mouseClick(form->GenerateButton, Qt::LeftButton);

        const QStringList expected{
            "Card[0]",
            "I/O +3 < 80\tAll ports output",
            "Mem +1500 < 00000000\tTurn off all advanced features",
            "Mem +64 < 000004E2\tMCS Frequency 100 kHz",
            "Mem +68 < 00000000\tMCS Count 0",
            "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5"};
        QCOMPARE(LogLines(), expected);
        QCOMPARE(form->MainStatusPanel->text(),
                 QString("Generated 3 pulses, 1250/0, on pin C4 & C5"));
        QCOMPARE(form->FlashColor(), kFlashGreen);
        QVERIFY(form->MainStatus->autoFillBackground());
        QCOMPARE(StatusColor(), QColor(0, 255, 0));
        QCOMPARE(Tag(), 256);
        QVERIFY(form->FlashTime->isActive());
    }

    void updateReadsTheControls() {
        fake::script().numCards = 2;
        fake::script().cards[1] = fake::CardInfo{true, 0x1A, "Second", {}, 0};
        Create();
        fake::calls().clear();
        form->CardCombo->setCurrentIndex(1);
        form->PinCombo->setCurrentIndex(1);
        form->PulseCountEdit->setText("$20");
        form->cbMCS1_SEL->setChecked(true);
        form->cbMCS1_CTRL->setChecked(true);
        form->cbMCS1_DIR->setChecked(true);
        form->MotorControlFrequencyTrack->setValue(65535);
        form->MotorControlCountTrack->setValue(-1);
        form->GenerateButtonClick();

        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QString("Card[1]"));
        QCOMPARE(lines[2], QString("Mem +1700 < 00000000\tTurn off all advanced features"));
        QCOMPARE(lines[3], QString("Mem +64 < 0000FFFF\tMCS Frequency 1.90737773708705 kHz"));
        QCOMPARE(lines[4], QString("Mem +68 < FFFFFFFF\tMCS Count -1"));
        QCOMPARE(lines[5],
                 QString("Mem +60 < 0000007C\tEnable MotorControl outputs on bits C6 & C7"));
        QCOMPARE(form->MainStatusPanel->text(),
                 QString("Generated 32 pulses, 65535/-1, on pin C6 & C7"));
        for (const fake::Call& call : fake::calls()) {
            QCOMPARE(call.card, 1);
        }
    }

    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("logShown");
        QTest::newRow("pulse count edit") << "PulseCountEdit" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("keypad enter") << "PulseCountEdit" << int(Qt::Key_Enter) << 5 << false;
        QTest::newRow("card list") << "CardCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("pin list") << "PinCombo" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("slider") << "MotorControlCountTrack" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("check box") << "cbMCS1_SEL" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("update button") << "GenerateButton" << int(Qt::Key_Return) << 5 << false;
        QTest::newRow("focused log button takes it")
            << "LogButton" << int(Qt::Key_Return) << 0 << true;
    }

    void enterPressesTheDefaultButton() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, writes);
        QFETCH(bool, logShown);
        auto* widget = form->findChild<QWidget*>(target);
        QVERIFY(widget != nullptr);
        fake::calls().clear();
        QTest::keyClick(widget, static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(CountWrites(), writes);
        QCOMPARE(logForm->isVisible(), logShown);
    }

    void withoutCardsUpdateOnlyClearsTheStatus() {
        fake::script().numCards = 0;
        Create();
        QCOMPARE(form->CardCombo->count(), 0);
        QCOMPARE(form->CardCombo->currentIndex(), -1);
        form->MainStatusPanel->setText("left over");
        fake::calls().clear();
        form->GenerateButton->click();
        QVERIFY(form->MainStatusPanel->text().isEmpty());
        QVERIFY(fake::calls().empty());
        QVERIFY(LogLines().isEmpty());
        QVERIFY(!form->FlashTime->isActive());
        QVERIFY(!form->MainStatus->autoFillBackground());
    }

    void failingCardQueryIsListedAsUnknown() {
        fake::script().numCards = 3;
        fake::script().cards[1] = fake::CardInfo{false, 0, "", {}, 5};
        fake::script().cards[2] = fake::CardInfo{true, 0x12345, "Z", {}, 0};
        Create();
        QCOMPARE(form->CardCombo->count(), 3);
        QCOMPARE(form->CardCombo->itemText(1), QString("[1] ???"));
        QCOMPARE(form->CardCombo->itemText(2), QString("[2] Z [12345]"));
    }

    void pulseTextThatIsNoIntegerShowsTheErrorBox_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "1.5";
        QTest::newRow("beyond 32 bits") << "99999999999";
    }

    void pulseTextThatIsNoIntegerShowsTheErrorBox() {
        QFETCH(QString, text);
        form->PulseCountEdit->setText(text);
        form->MainStatusPanel->setText("left over");
        fake::calls().clear();
        MessageBoxCatcher catcher;
        QTest::mouseClick(form->GenerateButton, Qt::LeftButton);

        QCOMPARE(catcher.seen, 1);
        QCOMPARE(catcher.title, QString("Ostrine"));
        QCOMPARE(catcher.text, "'" + text + "' is not a valid integer value");
        QVERIFY(fake::calls().empty());
        QVERIFY(LogLines().isEmpty());
        QVERIFY(form->MainStatusPanel->text().isEmpty());
        QVERIFY(!form->FlashTime->isActive());

        // The window stays usable.
        form->PulseCountEdit->setText("3");
        form->GenerateButton->click();
        QCOMPARE(CountWrites(), 5);
    }

    void failingWriteFlashesRed() {
        fake::script().writeStatusAt[0x68] = 0x1F;
        form->GenerateButton->click();
        QCOMPARE(LogLines().value(4), QString("Error 1F on Mem +68 < 00000000\tMCS Count 0"));
        QCOMPARE(form->MainStatusPanel->text(),
                 QString("Failed to generate 3 pulses, 1250/0, on pin C4 & C5"));
        QVERIFY(form->Failed());
        QCOMPARE(StatusColor(), QColor(255, 0, 0));
    }

    void logWindowShowsHidesAndKeepsGrowing() {
        QPointer<TLogForm> guard(logForm.get());
        form->LogButton->click();
        QVERIFY(logForm->isVisible());
        QVERIFY(!logForm->isModal());
        form->LogButton->click();
        QVERIFY(logForm->isVisible());

        form->GenerateButton->click();
        QCOMPARE(LogLines().size(), 6);
        QVERIFY(logForm->close());
        QVERIFY(guard);
        QVERIFY(logForm->isHidden());
        QVERIFY(!logForm->testAttribute(Qt::WA_QuitOnClose));

        form->GenerateButton->click();
        QCOMPARE(LogLines().size(), 12);
        QCOMPARE(LogLines().value(6), QString("Card[0]"));
        form->LogButton->click();
        QVERIFY(logForm->isVisible());
    }

    void logShowsTheNewestLineFromItsStart() {
        const QPlainTextEdit* memo = logForm->LogMemo;
        const auto showsNewestLineFromItsStart = [&](int newestLine) {
            QVERIFY(QTest::qWaitForWindowExposed(logForm.get()));
            QTRY_COMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
            QVERIFY(memo->verticalScrollBar()->maximum() > 0);
            QCOMPARE(memo->horizontalScrollBar()->value(), 0);
            QCOMPARE(memo->textCursor().blockNumber(), newestLine);
            QCOMPARE(memo->textCursor().positionInBlock(), 0);
        };
        for (int update = 0; update < 4; ++update) {
            form->GenerateButton->click();
        }
        form->LogButton->click();
        showsNewestLineFromItsStart(23);

        // Shown, the log follows its newest lines.
        form->GenerateButton->click();
        QTRY_COMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
        QCOMPARE(memo->horizontalScrollBar()->value(), 0);

        logForm->close();
        form->GenerateButton->click();
        form->LogButton->click();
        showsNewestLineFromItsStart(35);
    }

    void flashFadesToTheWindowColor() {
        SetWindowColor(QColor(240, 240, 240));
        fake::script().writeStatus = 0xAA55;
        form->GenerateButton->click();
        QCOMPARE(StatusColor(), QColor(255, 0, 0));
        form->FlashTime->stop();

        form->FlashTimeTimer();
        QCOMPARE(Tag(), 249);
        QCOMPARE(StatusColor(), QColor(254, 13, 13));

        QList<int> tags{Tag()};
        for (int tick = 2; tick <= 37; ++tick) {
            form->FlashTimeTimer();
            tags << Tag();
            const float share = static_cast<float>(Tag()) / 256.0f;
            QCOMPARE(StatusColor(),
                     ToColor(BlendColors(Rgb{240, 240, 240}, kFlashRed, share * share)));
        }
        QCOMPARE(tags.size(), 37);
        QCOMPARE(tags.value(35), 4);
        QCOMPARE(tags.value(36), 0);
        QCOMPARE(StatusColor(), QColor(240, 240, 240));
        QVERIFY(form->MainStatus->autoFillBackground());
    }

    void endingTickHandsColorAndFontBack() {
        form->GenerateButton->click();
        form->FlashTime->stop();
        // While the flash runs the bar keeps its own colour.
        SetWindowColor(QColor(200, 10, 10));
        QCOMPARE(StatusColor(), QColor(0, 255, 0));

        form->FlashTime->setProperty("tag", 0);
        form->FlashTime->start();
        form->FlashTimeTimer();
        QVERIFY(!form->FlashTime->isActive());
        QVERIFY(!form->MainStatus->autoFillBackground());
        QVERIFY(!form->MainStatus->testAttribute(Qt::WA_SetPalette));
        QVERIFY(!form->MainStatus->testAttribute(Qt::WA_SetFont));
        QCOMPARE(StatusColor(), QColor(200, 10, 10));

        SetWindowColor(QColor(10, 20, 30));
        QCOMPARE(StatusColor(), QColor(10, 20, 30));
        QFont font = form->font();
        font.setPixelSize(21);
        form->setFont(font);
        QCOMPARE(form->MainStatus->font().pixelSize(), 21);
        QCOMPARE(form->MainStatusPanel->font().pixelSize(), 21);
    }

    void newUpdateRestartsTheFlash() {
        form->GenerateButton->click();
        for (int tick = 0; tick < 10; ++tick) {
            form->FlashTimeTimer();
        }
        QCOMPARE(Tag(), 256 - 70);
        fake::script().writeStatusAt[3] = 0x1F;
        form->GenerateButton->click();
        QCOMPARE(Tag(), 256);
        QCOMPARE(StatusColor(), QColor(255, 0, 0));
        QVERIFY(form->FlashTime->isActive());
        form->FlashTimeTimer();
        QCOMPARE(Tag(), 249);
        const float share = 249.0f / 256.0f;
        QCOMPARE(
            StatusColor(),
            ToColor(BlendColors(Rgb{static_cast<uint8_t>(form->palette().window().color().red()),
                                    static_cast<uint8_t>(form->palette().window().color().green()),
                                    static_cast<uint8_t>(form->palette().window().color().blue())},
                                kFlashRed, share * share)));
    }

    void flashRunsOnItsTimerAndEnds() {
        form->GenerateButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form->FlashTime->isActive(), 10000);
        QCOMPARE(Tag(), 0);
        QVERIFY(!form->MainStatus->autoFillBackground());
        QCOMPARE(form->MainStatusPanel->text(),
                 QString("Generated 3 pulses, 1250/0, on pin C4 & C5"));
    }

    void buttonsKeepTheirPlacesOnResize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("generate");
        QTest::addColumn<QRect>("log");
        QTest::newRow("designed") << 400 << QRect(160, 15, 128, 24) << QRect(304, 29, 96, 24);
        QTest::newRow("wider") << 600 << QRect(260, 15, 128, 24) << QRect(504, 29, 96, 24);
    }

    void buttonsKeepTheirPlacesOnResize() {
        QFETCH(int, width);
        QFETCH(QRect, generate);
        QFETCH(QRect, log);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->resize(width, 225);
        QTRY_COMPARE(form->Panel1->width(), width);
        QCOMPARE(form->GenerateButton->geometry(), generate);
        QCOMPARE(form->LogButton->geometry(), log);
    }
};

QTEST_MAIN(OstrineWindowsTest)
#include "tst_OstrineWindows.moc"
