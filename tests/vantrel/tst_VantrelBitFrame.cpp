#include "FakeKestly.h"
#include "Frame_Config.h"
#include "LabeledEdit.h"
#include "PaintCounter.h"
#include "ScriptedLine.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

class tst_VantrelBitFrame : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        frame = std::make_unique<TBitFrame>(nullptr);
    }
    void cleanup() { frame.reset(); }

    void designedCaptionUntilBitIndexIsWritten() {
        QCOMPARE(frame->BitNameLabel->text(), QStringLiteral("Bit 0  (Port A0 Pin 37)"));
    }

    void bitIndexSetsGroupAndCaption_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("caption");
        QTest::newRow("first line of port A") << 0 << 0 << "Bit 0 (Port A0)";
        QTest::newRow("second line of port B") << 9 << 1 << "Bit 9 (Port B1)";
        QTest::newRow("last line of port B") << 15 << 1 << "Bit 15 (Port B7)";
        QTest::newRow("first line of port C") << 16 << 2 << "Bit 16 (Port C0)";
        QTest::newRow("last line") << 23 << 2 << "Bit 23 (Port C7)";
    }
    void bitIndexSetsGroupAndCaption() {
        QFETCH(int, line);
        QFETCH(int, group);
        QFETCH(QString, caption);

        frame->SetBitIndex(static_cast<uint8_t>(line));

        QCOMPARE(frame->BitIndex(), line);
        QCOMPARE(frame->IOGroup(), group);
        QCOMPARE(frame->BitNameLabel->text(), caption);
        QCOMPARE(frame->accessibleName(), caption);
    }

    void groupAndOffsetAreKeptButNotShown() {
        frame->SetBitIndex(15);
        frame->SetIOGroup(2);
        QCOMPARE(frame->BitNameLabel->text(), QStringLiteral("Bit 15 (Port B7)"));
        frame->SetRegOffset(0x1234);
        QCOMPARE(frame->BitNameLabel->text(), QStringLiteral("Bit 15 (Port B7)"));

        QCOMPARE(frame->IOGroup(), 2);
        QCOMPARE(frame->RegOffset(), 0x1234);
        QCOMPARE(frame->BitIndex(), 15);
    }

    void readingBoxes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("low pulse")
            << "LoPulseEdit" << QRect(111, 35, 46, 19) << "Lo Pulse Duration";
        QTest::newRow("high pulse")
            << "HiPulseEdit" << QRect(111, 55, 46, 19) << "Hi Pulse Duration";
        QTest::newRow("duty cycle") << "DutyCycleEdit" << QRect(80, 75, 77, 19) << "Duty Cycle";
        QTest::newRow("frequency") << "FrequencyEdit" << QRect(80, 95, 77, 19) << "Frequency";
    }
    void readingBoxes() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        auto* edit = frame->findChild<TLabeledEdit*>(name);
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->geometry(), place);
        QVERIFY(edit->isReadOnly());
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->font().family(), QStringLiteral("Lucida Console"));
        QCOMPARE(edit->font().pixelSize(), 11);
        // Whatever face stands in for it, it is monospaced, so the figures
        // line up.
        const QFontMetrics metrics(edit->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
                 metrics.horizontalAdvance(QStringLiteral("MMMM")));

        QLabel* label = edit->EditLabel();
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->buddy(), edit);
        QCOMPARE(edit->accessibleName(), caption);
        QVERIFY(label->isVisible());
        QCOMPARE(label->height(), 13);
        QCOMPARE(label->geometry().right(), place.left() - TLabeledEdit::LabelSpacing - 1);
        QCOMPARE(label->geometry().center().y(), place.center().y());
        // The caption fits inside the panel, left of its box.
        QVERIFY(label->x() >= 2);
    }

    void captionLabelAndPanel() {
        QCOMPARE(frame->size(), QSize(TBitFrame::DesignWidth, TBitFrame::DesignHeight));
        QCOMPARE(frame->BitNameLabel->geometry(), QRect(16, 16, 134, 13));
        QVERIFY(frame->BitNameLabel->font().bold());
        QCOMPARE(frame->BitNameLabel->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(frame->BitNameLabel->font().pixelSize(), 11);
        QVERIFY(frame->BitNameLabel->autoFillBackground());
        QCOMPARE(frame->BitNameLabel->backgroundRole(), QPalette::Light);
        QCOMPARE(frame->Panel1->geometry(), frame->rect());
        QCOMPARE(frame->Panel1->lineWidth(), 2);
        QVERIFY(frame->autoFillBackground());
    }

    void hiddenControlsLieBelowThePanel() {
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        QCOMPARE(frame->IODirectionGroup->title(), QStringLiteral("I/O Group Direction Select"));
        QCOMPARE(frame->EventDetection->title(), QStringLiteral("Event to Count"));
        QCOMPARE(frame->EventCounterEdit->EditLabel()->text(), QStringLiteral("Event Counter"));
        for (QWidget* hidden :
             std::vector<QWidget*>{frame->IODirectionGroup, frame->EventDetection,
                                   frame->EventCounterEdit, frame->EventCounterEdit->EditLabel()}) {
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
            QVERIFY(hidden->y() >= 120);
        }
        const QList<QRadioButton*> events = frame->EventDetection->findChildren<QRadioButton*>();
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(0)->text(), QStringLiteral("None"));
        QVERIFY(events.at(0)->isChecked());
        QCOMPARE(events.at(4)->text(), QStringLiteral("High Pulses"));
        const QList<QRadioButton*> directions =
            frame->IODirectionGroup->findChildren<QRadioButton*>();
        QCOMPARE(directions.size(), 2);
        QVERIFY(directions.at(0)->isChecked());
    }

    void colourIsThePanelsBackground() {
        frame->SetColor(Qt::darkCyan);
        QCOMPARE(frame->Color(), QColor(Qt::darkCyan));
        // The reading boxes keep their own background.
        QVERIFY(frame->DutyCycleEdit->palette().color(QPalette::Base) != QColor(Qt::darkCyan));
    }

    void updateReadingsShowsTheFourTextsFromItsLine() {
        frame->SetBitIndex(9);
        ScriptLine9(31, 1, 126, 125, 126);

        frame->UpdateReadings(2, ".");

        QCOMPARE(frame->DutyCycleEdit->text(), QStringLiteral("3.13%"));
        QCOMPARE(frame->FrequencyEdit->text(), QStringLiteral("992.063 KHz"));
        QCOMPARE(frame->LoPulseEdit->text(), QString::fromUtf8("1000\u00b5s"));
        QCOMPARE(frame->HiPulseEdit->text(), QStringLiteral("1ms"));
        const std::vector<fake::Call> expected{{fake::Fn::RelInPort, 2, Line9 + 0x30, 0, 31},
                                               {fake::Fn::RelInPort, 2, Line9 + 0x34, 0, 1},
                                               {fake::Fn::RelInPortL, 2, Line9 + 0x1C, 0, 126},
                                               {fake::Fn::RelInPort, 2, Line9 + 0x20, 0, 125},
                                               {fake::Fn::RelInPort, 2, Line9 + 0x24, 0, 126}};
        QVERIFY(fake::calls() == expected);
    }

    void commaSeparator() {
        frame->SetBitIndex(9);
        ScriptLine9(31, 1, 126, 0, 0);

        frame->UpdateReadings(0, ",");

        QCOMPARE(frame->DutyCycleEdit->text(), QStringLiteral("3,13%"));
        QCOMPARE(frame->FrequencyEdit->text(), QStringLiteral("992,063 KHz"));
    }

    void steadyLineSetsNoTextAndPaintsNothing() {
        frame->SetBitIndex(9);
        ScriptLine9(1, 2, 128, 10, 20);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->UpdateReadings(0, ".");
        QCoreApplication::processEvents();

        const std::vector<TLabeledEdit*> edits{frame->DutyCycleEdit, frame->FrequencyEdit,
                                               frame->LoPulseEdit, frame->HiPulseEdit};
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        std::vector<PaintCounter*> paints;
        for (TLabeledEdit* edit : edits) {
            spies.push_back(std::make_unique<QSignalSpy>(edit, &QLineEdit::textChanged));
            paints.push_back(new PaintCounter(edit));
        }

        frame->UpdateReadings(0, ".");
        QCoreApplication::processEvents();

        for (std::size_t i = 0; i < edits.size(); ++i) {
            QCOMPARE(spies[i]->count(), 0);
            QCOMPARE(paints[i]->paints, 0);
        }
        QCOMPARE(fake::calls().size(), 10u);
    }

    void oneChangedRegisterSetsOneTextOnce() {
        frame->SetBitIndex(9);
        ScriptLine9(1, 2, 128, 10, 20);
        frame->UpdateReadings(0, ".");
        QSignalSpy duty(frame->DutyCycleEdit, &QLineEdit::textChanged);
        QSignalSpy frequency(frame->FrequencyEdit, &QLineEdit::textChanged);
        QSignalSpy low(frame->LoPulseEdit, &QLineEdit::textChanged);
        QSignalSpy high(frame->HiPulseEdit, &QLineEdit::textChanged);

        fake::script().reads[Line9 + 0x1C] = 125;
        frame->UpdateReadings(0, ".");

        QCOMPARE(frequency.count(), 1);
        QCOMPARE(frequency.at(0).at(0).toString(), QStringLiteral("1 MHz"));
        QCOMPARE(duty.count(), 0);
        QCOMPARE(low.count(), 0);
        QCOMPARE(high.count(), 0);
    }

private:
    std::unique_ptr<TBitFrame> frame;
};

QTEST_MAIN(tst_VantrelBitFrame)
#include "tst_VantrelBitFrame.moc"
