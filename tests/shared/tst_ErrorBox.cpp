#include "ErrorBox.h"

#include "IntConvert.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <stdexcept>

namespace {

// What the test saw of one error box before closing it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
};

} // namespace

class tst_ErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Brenlow Error Box Test"); }

    void init() {
        fSeen.clear();
        // The box is modal: its exec() runs a nested event loop, in which
        // this timer finds it, records it and presses OK.
        fWatcher = new QTimer(this);
        fWatcher->setInterval(10);
        connect(fWatcher, &QTimer::timeout, this, &tst_ErrorBox::closeModalBox);
        fWatcher->start();
    }

    void cleanup() { delete fWatcher; }

    void handlerErrorIsShown_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("conversion");
        QTest::addColumn<QString>("expectedText");

        QTest::newRow("conversion error")
            << "$XYZ" << true << QString("'$XYZ' is not a valid integer value");
        QTest::newRow("UTF-8 message")
            << QStringView(u"\u00B5").toString() << true
            << QStringView(u"'\u00B5' is not a valid integer value").toString();
        QTest::newRow("other error") << "" << false << QString("card gone");
    }

    void handlerErrorIsShown() {
        QFETCH(QString, input);
        QFETCH(bool, conversion);
        QFETCH(QString, expectedText);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* failing = new QPushButton("Fail", &window);
        auto* working = new QPushButton("Work", &window);
        layout->addWidget(failing);
        layout->addWidget(working);

        int failingRuns = 0;
        int workingRuns = 0;
        connect(failing, &QPushButton::clicked, &window,
                Guarded(&window, [&failingRuns, input, conversion] {
                    ++failingRuns;
                    if (conversion) {
                        StrToInt(input.toStdString());
                    }
                    throw std::runtime_error("card gone");
                }));
        connect(working, &QPushButton::clicked, &window,
                Guarded(&window, [&workingRuns] { ++workingRuns; }));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        failing->click();

        QCOMPARE(failingRuns, 1);
        QCOMPARE(fSeen.size(), 1);
        QCOMPARE(fSeen[0].title, QString("Brenlow Error Box Test"));
        QCOMPARE(fSeen[0].text, expectedText);
        QCOMPARE(fSeen[0].icon, QMessageBox::Critical);
        QCOMPARE(fSeen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(fSeen[0].parent, &window);

        // The tool goes on: the window is still there and its handlers run,
        // the failing one as well as others, without another box for them.
        QVERIFY(window.isVisible());
        working->click();
        QCOMPARE(workingRuns, 1);
        QCOMPARE(fSeen.size(), 1);
        failing->click();
        QCOMPARE(failingRuns, 2);
        QCOMPARE(fSeen.size(), 2);
        QCOMPARE(fSeen[1].text, expectedText);
    }

    void showErrorBoxWithoutParent() {
        ShowErrorBox(nullptr, "plain text");
        QCOMPARE(fSeen.size(), 1);
        QCOMPARE(fSeen[0].title, QString("Brenlow Error Box Test"));
        QCOMPARE(fSeen[0].text, QString("plain text"));
        QCOMPARE(fSeen[0].parent, nullptr);
    }

    void captionFollowsDisplayName() {
        QGuiApplication::setApplicationDisplayName("Ostrine");
        ShowErrorBox(nullptr, "x");
        QGuiApplication::setApplicationDisplayName("Brenlow Error Box Test");
        QCOMPARE(fSeen.size(), 1);
        QCOMPARE(fSeen[0].title, QString("Ostrine"));
    }

private:
    void closeModalBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        fSeen.append(SeenBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                             box->parentWidget()});
        box->button(QMessageBox::Ok)->click();
    }

    QTimer* fWatcher = nullptr;
    QList<SeenBox> fSeen;
};

QTEST_MAIN(tst_ErrorBox)
#include "tst_ErrorBox.moc"
