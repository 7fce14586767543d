/*
 * Checks that an exception leaving a click handler wrapped by guarded() becomes a single critical
 * message box, and that the window and its handlers go on working afterwards. The remaining cases
 * call showErrorBox() directly, for a box without a parent and for the source of its title. Boxes
 * are read back through a catcher that init() makes anew for each test function and data row, so
 * no count carries over. The application's display name is shared by the whole run, so the order
 * of the slots matters.
 */
#include "widgets/ErrorBox.h"

#include "widgets/AppIdentity.h"

#include "core/IntegerConversion.h"

#include "support/MessageBoxCatcher.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

class tst_ErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Brenlow Error Box Test"); }

    void init() { catcher = std::make_unique<MessageBoxCatcher>(); }

    void cleanup() { catcher.reset(); }

    void handlerErrorIsShown_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("conversion");
        QTest::addColumn<QString>("expectedText");

        QTest::newRow("conversion error")
            << "$XYZ" << true << QString("'$XYZ' is not a valid integer value");
        // The input is passed on as UTF-8 by toStdString(), where U+00B5 is the two bytes C2 B5.
        // Reading the message back as Latin-1 would show two characters in its place and fail this
        // row.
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
                brenlow::guarded(&window, [&failingRuns, input, conversion] {
                    ++failingRuns;
                    if (conversion) {
                        brenlow::parseInteger(input.toStdString());
                    }
                    // Reached in the conversion rows only if parseInteger() returns normally; the
                    // box would then read "card gone" and the comparison with expectedText would
                    // fail.
                    throw std::runtime_error("card gone");
                }));
        connect(working, &QPushButton::clicked, &window,
                brenlow::guarded(&window, [&workingRuns] { ++workingRuns; }));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        failing->click();

        QCOMPARE(failingRuns, 1);
        // A failed QCOMPARE returns from the test function, so checking the count first keeps
        // seen()[0] from being read when no box was recorded.
        QCOMPARE(catcher->count(), 1);
        QCOMPARE(catcher->seen()[0].title, QString("Brenlow Error Box Test"));
        QCOMPARE(catcher->seen()[0].text, expectedText);
        QCOMPARE(catcher->seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher->seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(catcher->seen()[0].parent, &window);

        // The tool goes on: the window is still there and its handlers run,
        // the failing one as well as others, without another box for them.
        QVERIFY(window.isVisible());
        working->click();
        QCOMPARE(workingRuns, 1);
        QCOMPARE(catcher->count(), 1);
        failing->click();
        QCOMPARE(failingRuns, 2);
        QCOMPARE(catcher->count(), 2);
        QCOMPARE(catcher->seen()[1].text, expectedText);
    }

    void showErrorBoxWithoutParent() {
        brenlow::showErrorBox(nullptr, "plain text");
        QCOMPARE(catcher->count(), 1);
        QCOMPARE(catcher->seen()[0].title, QString("Brenlow Error Box Test"));
        QCOMPARE(catcher->seen()[0].text, QString("plain text"));
        QCOMPARE(catcher->seen()[0].parent, nullptr);
    }

    void captionFollowsDisplayName() {
        QGuiApplication::setApplicationDisplayName("Ostrine");
        brenlow::showErrorBox(nullptr, "x");
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave "Ostrine" as the name for later tests.
        QGuiApplication::setApplicationDisplayName("Brenlow Error Box Test");
        QCOMPARE(catcher->count(), 1);
        QCOMPARE(catcher->seen()[0].title, QString("Ostrine"));
    }

    // Runs last: the identity stays set for the rest of the program.
    void captionIsTheIdentitysTitleNotTheWindowClass() {
        // The application name and the title differ on purpose: a box captioned "Vantrel" would
        // show that the wrong one was used. Qt Test runs slots in declaration order, so new tests
        // belong above this one.
        brenlow::applyAppIdentity({"Vantrel", "org.brenlow.Vantrel", "Brenlow Phase 2 eTest"});
        QCOMPARE(QCoreApplication::applicationName(), QString("Vantrel"));
        QCOMPARE(QGuiApplication::desktopFileName(), QString("org.brenlow.Vantrel"));
        brenlow::showErrorBox(nullptr, "x");
        QCOMPARE(catcher->count(), 1);
        QCOMPARE(catcher->seen()[0].title, QString("Brenlow Phase 2 eTest"));
    }

private:
    std::unique_ptr<MessageBoxCatcher> catcher;
};

QTEST_MAIN(tst_ErrorBox)
#include "tst_ErrorBox.moc"
