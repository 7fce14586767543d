#include "fake/FakeKestly.h"
#include "support/MessageBoxCatcher.h"
#include "support/PaintCounter.h"
#include "vantrel/ui/LabeledEdit.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using vantrel::LabeledEdit;
using vantrel::LinePanel;
using vantrel::MeasurementWindow;

const QString kAppTitle = QStringLiteral("Brenlow Phase 2 eTest");

void scriptCards(int count) {
    fake::script().numCards = count;
    for (int i = 0; i < count; ++i) {
        fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                 "Card " + std::to_string(i), std::nullopt, 0};
    }
}

// The window's controls, found by their object names.
template <class Widget> Widget* child(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QLatin1String(name));
}
QPushButton* startStopButton(const QWidget& window) {
    return child<QPushButton>(window, "startStopButton");
}
QTimer* pollTimer(const QWidget& window) {
    return child<QTimer>(window, "pollTimer");
}
QWidget* linePanelGrid(const QWidget& window) {
    return child<QWidget>(window, "linePanelGrid");
}
QComboBox* cardCombo(const QWidget& window) {
    return child<QComboBox>(window, "cardCombo");
}

LinePanel* panelAt(const QWidget& window, int line) {
    return window.findChild<LinePanel*>(QStringLiteral("linePanel%1").arg(line));
}
QString reading(const QWidget& window, int index, const char* box) {
    return child<QLineEdit>(*panelAt(window, index), box)->text();
}

} // namespace

class tst_VantrelMeasurementWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(kAppTitle); }

    void init() {
        fake::Reset();
        scriptCards(2);
        form = std::make_unique<MeasurementWindow>();
        fake::calls().clear();
    }
    void cleanup() { form.reset(); }

    // --- The window ----------------------------------------------------------

    void windowAsItStarts() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Brenlow Phase 2 Eng Test"));
        QCOMPARE(form->size(), QSize(508, 661));
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("Start Reading"));
        QVERIFY(pollTimer(*form) != nullptr);
        QVERIFY(!pollTimer(*form)->isActive());
        QCOMPARE(pollTimer(*form)->interval(), 1000);
        QCOMPARE(form->cardNumber(), -1);
        for (const char* name : {"cardCombo", "startStopButton", "linePanelGrid"}) {
            QVERIFY2(child<QWidget>(*form, name) != nullptr, name);
        }

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!console()->isVisible());
        // Top-aligned controls keep 3 pixels on every side; the hidden
        // console takes no room.
        const QRect combo = cardCombo(*form)->geometry();
        const QRect button = startStopButton(*form)->geometry();
        const QRect flow = linePanelGrid(*form)->geometry();
        QCOMPARE(combo.topLeft(), QPoint(3, 3));
        QCOMPARE(combo.width(), 508 - 6);
        QCOMPARE(button.top(), combo.bottom() + 1 + 6);
        QCOMPARE(button.left(), 3);
        QCOMPARE(button.width(), 508 - 6);
        QCOMPARE(button.height(), 25);
        QCOMPARE(flow.top(), button.bottom() + 1 + 3);
        QCOMPARE(flow.left(), 0);
        QCOMPARE(flow.width(), 508);
        QCOMPARE(flow.bottom(), 660);
    }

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
        scriptCards(count);
        fake::script().cards.erase(failing);

        const MeasurementWindow fresh;

        QStringList shown;
        for (int i = 0; i < cardCombo(fresh)->count(); ++i) {
            shown << cardCombo(fresh)->itemText(i);
        }
        QCOMPARE(shown, entries);
        QCOMPARE(cardCombo(fresh)->currentIndex(), selected);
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
        QVERIFY(portB != buttonFace);
        for (int k = 0; k < 24; ++k) {
            LinePanel* panel = panelAt(*form, k);
            QVERIFY(panel != nullptr);
            QCOMPARE(panel->objectName(), QStringLiteral("linePanel%1").arg(k));
            QCOMPARE(panel->lineNumber(), k);
            QCOMPARE(
                child<QLabel>(*panel, "captionLabel")->text(),
                QStringLiteral("Bit %1 (Port %2%3)").arg(k).arg(QChar(u'A' + k / 8)).arg(k % 8));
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
        const QPalette before = QApplication::palette();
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

        QApplication::setPalette(scheme);
        form = std::make_unique<MeasurementWindow>();
        startStopButton(*form)->click();
        standsApart();

        // The other scheme while the panels show.
        QApplication::setPalette(before);
        standsApart();
        QApplication::setPalette(scheme);
        standsApart();
        QApplication::setPalette(before);
    }

    void stopThenStartReusesThePanels() {
        startStopButton(*form)->click();
        form->pollLines();
        const QString shown = reading(*form, 0, "dutyCycleEdit");

        startStopButton(*form)->click();
        QVERIFY(!pollTimer(*form)->isActive());
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Start Reading"));
        QCOMPARE(reading(*form, 0, "dutyCycleEdit"), shown);

        startStopButton(*form)->click();
        QVERIFY(pollTimer(*form)->isActive());
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Stop Reading"));
        QCOMPARE(form->findChildren<LinePanel*>().size(), 24);
        QCOMPARE(linePanelGrid(*form)->layout()->count(), 24);
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(panelAt(*form, k)->lineNumber(), k);
            QCOMPARE(panelAt(*form, k)->objectName(), QStringLiteral("linePanel%1").arg(k));
        }
    }

    void pollReadsWithTheListsCurrentIndex_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("card");
        QTest::newRow("first card") << 2 << 0 << 0;
        QTest::newRow("card picked after start") << 3 << 2 << 2;
        QTest::newRow("no cards") << 0 << -1 << -1;
    }
    void pollReadsWithTheListsCurrentIndex() {
        QFETCH(int, cards);
        QFETCH(int, pick);
        QFETCH(int, card);
        fake::Reset();
        scriptCards(cards);
        MeasurementWindow fresh;
        startStopButton(fresh)->click();
        pollTimer(fresh)->stop();
        cardCombo(fresh)->setCurrentIndex(pick);
        fake::calls().clear();

        fresh.pollLines();

        QCOMPARE(fresh.cardNumber(), card);
        const std::vector<fake::Call>& calls = fake::calls();
        QCOMPARE(calls.size(), 120u);
        const uint32_t offsets[] = {0x30, 0x34, 0x1C, 0x20, 0x24};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const uint32_t line = static_cast<uint32_t>(i / 5);
            QCOMPARE(calls[i].card, card);
            QCOMPARE(calls[i].offset, (line + 1) * 0x100 + offsets[i % 5]);
            QCOMPARE(calls[i].fn, i % 5 == 2 ? fake::Fn::RelInPortL : fake::Fn::RelInPort);
        }
    }

    void pollShowsEveryLineItsOwnReadings() {
        // Line n's period is (n + 1) * 125 counts: 1 MHz / (n + 1).
        fake::script().answer = [](const fake::Call& call) -> uint32_t {
            return (call.offset & 0xFF) == 0x1C ? (call.offset >> 8) * 125 : 1;
        };
        startStopButton(*form)->click();
        pollTimer(*form)->stop();

        form->pollLines();

        QCOMPARE(reading(*form, 0, "frequencyEdit"), QStringLiteral("1 MHz"));
        QCOMPARE(reading(*form, 1, "frequencyEdit"), QStringLiteral("500 KHz"));
        QCOMPARE(reading(*form, 2, "frequencyEdit"), QStringLiteral("333.333 KHz"));
        QCOMPARE(reading(*form, 23, "frequencyEdit"), QStringLiteral("41.667 KHz"));
        for (int k = 0; k < 24; ++k) {
            QCOMPARE(reading(*form, k, "dutyCycleEdit"), QStringLiteral("50.00%"));
            QCOMPARE(reading(*form, k, "highPulseEdit"), QString::fromUtf8("8\u00b5s"));
        }
    }

    void steadyPollSetsNoTextAndPaintsNothing() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        startStopButton(*form)->click();
        pollTimer(*form)->stop();
        form->pollLines();
        QCoreApplication::processEvents();

        const QList<LabeledEdit*> edits = linePanelGrid(*form)->findChildren<LabeledEdit*>();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        std::vector<PaintCounter*> paints;
        for (LabeledEdit* edit : edits) {
            spies.push_back(std::make_unique<QSignalSpy>(edit, &QLineEdit::textChanged));
            paints.push_back(new PaintCounter(edit));
        }

        form->pollLines();
        QCoreApplication::processEvents();

        for (std::size_t i = 0; i < spies.size(); ++i) {
            QCOMPARE(spies[i]->count(), 0);
            QCOMPARE(paints[i]->paints, 0);
        }
    }

    void timerPollsThePanelsOnItsOwn() {
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);
        startStopButton(*form)->click();

        QVERIFY(polled.wait(5000));

        QCOMPARE(reading(*form, 23, "dutyCycleEdit"), QStringLiteral("- -"));
        startStopButton(*form)->click();
    }

    void failingPollShowsTheErrorBox() {
        form->setTickClock(
            []() -> std::chrono::milliseconds { throw std::runtime_error("clock failed"); });
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);
        startStopButton(*form)->click();
        MessageBoxCatcher catcher([this] { pollTimer(*form)->stop(); });

        QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 1, 5000);

        QCOMPARE(catcher.last().title, kAppTitle);
        QCOMPARE(catcher.last().text, QStringLiteral("clock failed"));
        QCOMPARE(polled.count(), 0);
        // The window goes on.
        startStopButton(*form)->click();
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Stop Reading"));
        startStopButton(*form)->click();
        QCOMPARE(startStopButton(*form)->text(), QStringLiteral("&Start Reading"));
    }

    void pollBeforeTheFirstStartReadsNothing() {
        QSignalSpy polled(form.get(), &MeasurementWindow::linesPolled);

        form->pollLines();

        QVERIFY(fake::calls().empty());
        QCOMPARE(polled.count(), 0);
        QCOMPARE(form->cardNumber(), -1);
        QVERIFY(form->session() == nullptr);
    }

    // --- Register console ----------------------------------------------------

    void consoleLayout() {
        QCOMPARE(edit("offsetEdit")->text(), QStringLiteral("0"));
        QCOMPARE(edit("dataEdit")->text(), QStringLiteral("00"));
        QCOMPARE(consoleChild<QLabel>("offsetLabel")->text(), QStringLiteral("Offset(hex):"));
        QCOMPARE(consoleChild<QLabel>("dataLabel")->text(), QStringLiteral("Data(hex):"));
        QCOMPARE(consoleChild<QLabel>("offsetLabel")->buddy(), edit("offsetEdit"));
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
        for (const char* name : kConsoleControls) {
            QVERIFY2(form->findChild<QObject*>(QLatin1String(name)) == nullptr, name);
        }
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window != nullptr);

        if (request == QLatin1String("window")) {
            form->ensureRegisterConsole();
        } else if (request == QLatin1String("childCount")) {
            QVERIFY(window->childCount() > 0);
        } else {
            QVERIFY(window->child(0) != nullptr);
        }

        for (const char* name : kConsoleControls) {
            QVERIFY2(form->findChild<QObject*>(QLatin1String(name)) != nullptr, name);
        }
        auto* built = form->findChild<QFrame*>(QStringLiteral("registerConsole"));
        QVERIFY(built->isHidden());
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
        const auto at = static_cast<int>(names.indexOf(QStringLiteral("Register access")));
        QVERIFY2(at > 0, qPrintable(names.join(QLatin1Char(','))));
        QAccessibleInterface* consoleAccessible = window->child(at);
        QCOMPARE(consoleAccessible->object(), console());
        QVERIFY(consoleAccessible->state().invisible);
        QCOMPARE(window->child(at - 1)->object(), cardCombo(*form));
        QCOMPARE(window->child(at + 1)->object(), startStopButton(*form));
        QCOMPARE(window->indexOfChild(consoleAccessible), at);
        QStringList inside;
        for (int index = 0; index < consoleAccessible->childCount(); ++index) {
            inside << consoleAccessible->child(index)->text(QAccessible::Name);
        }
        QCOMPARE(inside, (QStringList{QStringLiteral("Offset(hex):"), QStringLiteral("Data(hex):"),
                                      QStringLiteral("Memory"), QStringLiteral("Access log")}));
    }

    // Built before the window is shown, as it was when the window made it, or
    // after: the same places, the same visibility and the same tab order, with
    // the console's controls between the card list and Start.
    void consoleSameWhenBuiltAfterShow() {
        MeasurementWindow early;
        early.ensureRegisterConsole();
        early.show();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ensureRegisterConsole();
        QCoreApplication::processEvents();

        for (const char* name : kConsoleControls) {
            const auto* before = early.findChild<QWidget*>(QLatin1String(name));
            const auto* after = form->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(before != nullptr && after != nullptr, name);
            QCOMPARE(after->geometry(), before->geometry());
            QCOMPARE(after->isVisibleTo(form.get()), before->isVisibleTo(&early));
        }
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
        QVERIFY(log()->tabChangesFocus());
        // Only the face changes, to one whose hex figures share one advance:
        // the size is the window's.
        QCOMPARE(log()->font().pixelSize(), form->font().pixelSize());
        const QFontMetrics metrics(log()->font());
        for (const QChar c : QStringLiteral("0123456789ABCDEFx: ")) {
            QVERIFY2(metrics.horizontalAdvance(c) == metrics.horizontalAdvance(QLatin1Char('0')),
                     qPrintable(c));
        }
    }

    void read_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("mapping");
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16-bit") << "read16Button"
                                << "40" << 0x40u << 0x1234u << 0 << int(fake::Fn::RelInPort)
                                << "Mem +40 > 1234 Status: 0000"
                                << "1234";
        QTest::newRow("32-bit all ones")
            << "read32Button"
            << "0" << 0u << 0xFFFFFFFFu << 0 << int(fake::Fn::RelInPortL)
            << "Mem +0 > FFFFFFFF Status: 0000"
            << "FFFFFFFF";
        QTest::newRow("offset keeps its low 16 bits")
            << "read8Button"
            << "12345" << 0x2345u << 0x7u << 0 << int(fake::Fn::RelInPortB)
            << "Mem +2345 > 07 Status: 0000"
            << "07";
        QTest::newRow("8-bit read shows the whole 16-bit result")
            << "read8Button"
            << "1c" << 0x1Cu << 0x1ABu << 0 << int(fake::Fn::RelInPortB)
            << "Mem +1C > AB Status: 0000"
            << "1AB";
        QTest::newRow("failed mapping still reads")
            << "read16Button"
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
        cardCombo(*form)->setCurrentIndex(1);
        edit("offsetEdit")->setText(offsetText);
        edit("dataEdit")->setText(QStringLiteral("not read"));

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(log()->toPlainText(), logged);
        QCOMPARE(edit("dataEdit")->text(), shown);
        const std::vector<fake::Call> expected{
            {fake::Fn::RelChangeMapping, 1, 0, 0, static_cast<uint32_t>(mapping)},
            {static_cast<fake::Fn>(fn), 1, offset, 0, value}};
        QVERIFY(fake::calls() == expected);
    }

    void write_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<int>("mapping");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("fn");
        QTest::addColumn<uint>("written");
        QTest::newRow("8-bit keeps the low byte") << "write8Button"
                                                  << "0"
                                                  << "ABCDE" << 0 << 0 << "Mem +0 < DE Status: 0000"
                                                  << int(fake::Fn::RelOutPortB) << 0xDEu;
        QTest::newRow("8-bit of 1FF")
            << "write8Button"
            << "0"
            << "1FF" << 0 << 0 << "Mem +0 < FF Status: 0000" << int(fake::Fn::RelOutPortB) << 0xFFu;
        QTest::newRow("16-bit") << "write16Button"
                                << "12345"
                                << "ABCDE" << 0 << 0 << "Mem +2345 < BCDE Status: 0000"
                                << int(fake::Fn::RelOutPort) << 0xBCDEu;
        QTest::newRow("32-bit") << "write32Button"
                                << "60"
                                << "FFFFFFFF" << 0 << 0 << "Mem +60 < FFFFFFFF Status: 0000"
                                << int(fake::Fn::RelOutPortL) << 0xFFFFFFFFu;
        QTest::newRow("failed write logs its own status")
            << "write32Button"
            << "60"
            << "1" << 0 << 0x1F << "Mem +60 < 00000001 Status: 001F" << int(fake::Fn::RelOutPortL)
            << 1u;
        QTest::newRow("failed write logs the distinct failure")
            << "write16Button"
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
        edit("offsetEdit")->setText(offsetText);
        edit("dataEdit")->setText(dataText);

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(log()->toPlainText(), logged);
        QCOMPARE(fake::calls().size(), 2u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
        QCOMPARE(fake::calls()[0].value, 0u);
        QCOMPARE(fake::calls()[1].fn, static_cast<fake::Fn>(fn));
        QCOMPARE(fake::calls()[1].card, 0);
        QCOMPARE(fake::calls()[1].value, written);
    }

    void writeAfterFailedMappingIsNotMade() {
        fake::script().mappingStatus[false] = 0xAA55;
        edit("offsetEdit")->setText(QStringLiteral("40"));
        edit("dataEdit")->setText(QStringLiteral("12"));

        consoleChild<QPushButton>("write8Button")->click();

        QCOMPARE(log()->toPlainText(), QStringLiteral("Mem +40 < 12 Status: AA55"));
        QCOMPARE(fake::calls().size(), 1u);
        QCOMPARE(fake::calls()[0].fn, fake::Fn::RelChangeMapping);
    }

    void logGrowsLineByLine() {
        edit("dataEdit")->setText(QStringLiteral("1"));
        consoleChild<QPushButton>("write8Button")->click();
        consoleChild<QPushButton>("read16Button")->click();
        QCOMPARE(log()->toPlainText(),
                 QStringLiteral("Mem +0 < 01 Status: 0000\nMem +0 > 0000 Status: 0000"));
    }

    void badHexText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<QString>("message");
        QTest::newRow("offset on write") << "write8Button"
                                         << "XYZ"
                                         << "00"
                                         << "'$XYZ' is not a valid integer value";
        QTest::newRow("data on write") << "write32Button"
                                       << "0"
                                       << "G1"
                                       << "'$G1' is not a valid integer value";
        QTest::newRow("empty offset on read") << "read16Button"
                                              << ""
                                              << "00"
                                              << "'$' is not a valid integer value";
        QTest::newRow("data wider than 32 bits") << "write32Button"
                                                 << "0"
                                                 << "123456789"
                                                 << "'$123456789' is not a valid integer value";
    }
    void badHexText() {
        QFETCH(QString, button);
        QFETCH(QString, offsetText);
        QFETCH(QString, dataText);
        QFETCH(QString, message);
        log()->setPlainText(QStringLiteral("earlier line"));
        edit("offsetEdit")->setText(offsetText);
        edit("dataEdit")->setText(dataText);
        MessageBoxCatcher catcher;

        consoleChild<QPushButton>(button)->click();

        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.last().title, kAppTitle);
        QCOMPARE(catcher.last().text, message);
        QVERIFY(fake::calls().empty());
        QCOMPARE(log()->toPlainText(), QStringLiteral("earlier line"));
    }

    void readIgnoresTheDataText() {
        edit("dataEdit")->setText(QStringLiteral("not hex"));
        consoleChild<QPushButton>("read8Button")->click();
        QCOMPARE(edit("dataEdit")->text(), QStringLiteral("00"));
        QCOMPARE(fake::calls().size(), 2u);
    }

    void resizeHalvesTheInputPanels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("half");
        QTest::newRow("wider") << 700 << 350;
        QTest::newRow("odd width rounds down") << 701 << 350;
    }
    void resizeHalvesTheInputPanels() {
        QFETCH(int, width);
        QFETCH(int, half);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget* offsetPanel = consoleChild<QWidget>("offsetPanel");
        QWidget* dataPanel = consoleChild<QWidget>("dataPanel");
        const int top = offsetPanel->y();
        const int height = offsetPanel->height();

        form->resize(width, 661);

        QTRY_COMPARE(offsetPanel->geometry(), QRect(0, top, half, height));
        QCOMPARE(dataPanel->geometry(), QRect(half, top, half, height));
        // Once the console is shown, caption and box stretch with their panel.
        console()->setVisible(true);
        const int inside = offsetPanel->contentsRect().width() - 16;
        QTRY_COMPARE(edit("offsetEdit")->width(), inside);
        QCOMPARE(consoleChild<QLabel>("dataLabel")->width(),
                 dataPanel->contentsRect().width() - 16);
    }

    // --- Accessibility -------------------------------------------------------

    void everyControlHasAnAccessibleName() {
        startStopButton(*form)->click();
        pollTimer(*form)->stop();
        int checked = 0;
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, qPrintable(name));
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
            ++checked;
        }
        QVERIFY(checked > 24 * 9);
    }

private:
    static constexpr const char* kConsoleControls[] = {
        "registerConsole", "offsetPanel", "offsetLabel",  "offsetEdit",   "dataPanel",
        "dataLabel",       "dataEdit",    "memoryGroup",  "write8Button", "write16Button",
        "write32Button",   "read8Button", "read16Button", "read32Button", "accessLog"};

    // The named controls that Tab reaches, in order, from the window on.
    static QStringList tabOrder(const QWidget& window) {
        QStringList names;
        for (QWidget* widget = window.nextInFocusChain(); widget != &window;
             widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && !widget->objectName().isEmpty() &&
                !widget->objectName().startsWith(QLatin1String("qt_"))) {
                names << widget->objectName();
            }
        }
        return names;
    }

    // A control of the register console, which is built on its first request.
    template <class Widget> Widget* consoleChild(const QString& name) const {
        form->ensureRegisterConsole();
        return form->findChild<Widget*>(name);
    }
    QFrame* console() const { return consoleChild<QFrame>(QStringLiteral("registerConsole")); }
    QPlainTextEdit* log() const {
        return consoleChild<QPlainTextEdit>(QStringLiteral("accessLog"));
    }
    QLineEdit* edit(const char* name) const { return consoleChild<QLineEdit>(QLatin1String(name)); }

    std::unique_ptr<MeasurementWindow> form;
};

QTEST_MAIN(tst_VantrelMeasurementWindow)
#include "tst_VantrelMeasurementWindow.moc"
