// The line panels' grid in its scroll area: as many panels to a row as the
// window's width holds, a scroll bar over the grid's right edge only when the
// rows are taller than the window leaves them, every line within reach of
// it, and the panel the keyboard moves to scrolled into view.
#include "fake/FakeKestly.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>

namespace {

using vantrel::LinePanel;
using vantrel::MeasurementWindow;

LinePanel* panelAt(const QWidget& window, int line) {
    return window.findChild<LinePanel*>(QStringLiteral("linePanel%1").arg(line));
}

QScrollArea* scrollArea(const QWidget& window) {
    return window.findChild<QScrollArea*>(QStringLiteral("linePanelScrollArea"));
}

// Whether `panel` lies from its top to its bottom in the part of the grid
// the scroll area shows.
bool inView(const QWidget& window, const LinePanel* panel) {
    const QWidget* viewport = scrollArea(window)->viewport();
    const int top = panel->mapTo(viewport, QPoint(0, 0)).y();
    return top >= 0 && top + panel->height() <= viewport->height();
}

} // namespace

class tst_VantrelLineGrid : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fake::Reset();
        fake::script().numCards = 1;
        fake::script().cards[0] = fake::CardInfo{true, 0xC60, "Card 0", std::nullopt, 0};
        form = std::make_unique<MeasurementWindow>();
    }
    void cleanup() { form.reset(); }

    void rowsAndScrollBarBySize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<int>("inRow");
        // 8 rows of 123 pixels below the card list and Start: 3 to a row at
        // the window's width.
        QTest::newRow("the starting size") << QSize(508, 661) << true << false << 3;
        QTest::newRow("tall enough for 8 rows") << QSize(508, 1050) << false << false << 3;
        QTest::newRow("wide enough for 4 rows of 6") << QSize(1000, 661) << false << false << 6;
        QTest::newRow("small") << QSize(400, 400) << true << false << 2;
        QTest::newRow("narrower than a panel") << QSize(120, 300) << true << true << 1;
    }
    void rowsAndScrollBarBySize() {
        QFETCH(QSize, size);
        QFETCH(bool, scrollBar);
        QFETCH(bool, sideways);
        QFETCH(int, inRow);
        form->resize(size);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();

        QScrollArea* area = scrollArea(*form);
        QTRY_COMPARE(area->verticalScrollBar()->isVisible(), scrollBar);
        QCOMPARE(area->horizontalScrollBar()->isVisible(), sideways);
        // The bar lies over the grid: the grid keeps the area's full width,
        // or a panel's where the area is narrower.
        QWidget* grid = area->widget();
        QCOMPARE(grid->width(), std::max(area->width(), LinePanel::kWidth + 4));
        QCOMPARE(grid->height(),
                 std::max(area->viewport()->height(), grid->heightForWidth(grid->width())));
        for (int line = 0; line < 24; ++line) {
            // Inside the grid's border and the room within it.
            const QPoint expected(2 + line % inRow * LinePanel::kWidth,
                                  2 + line / inRow * LinePanel::kHeight);
            QCOMPARE(panelAt(*form, line)->pos(), expected);
        }
        // Every line is within reach of the bar.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(inView(*form, panelAt(*form, 23)));
    }

    // Where everything fits the grid fills the area as it did without one.
    void gridFillsTheAreaWhereEverythingFits() {
        form->resize(1000, 661);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QScrollArea* area = scrollArea(*form);
        const QRect before = area->widget()->geometry();
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        QCoreApplication::processEvents();
        QCOMPARE(area->widget()->geometry(), before);
        QCOMPARE(before, QRect(QPoint(0, 0), area->size()));
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    }

    void keyboardScrollsThePanelIntoView() {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QPushButton*>(QStringLiteral("startStopButton"))->click();
        form->findChild<QTimer*>(QStringLiteral("pollTimer"))->stop();
        QTRY_VERIFY(scrollArea(*form)->verticalScrollBar()->isVisible());
        QVERIFY(!inView(*form, panelAt(*form, 23)));

        panelAt(*form, 0)->setFocus();
        QTest::keyClick(panelAt(*form, 0), Qt::Key_End);
        QVERIFY(inView(*form, panelAt(*form, 23)));
        QTest::keyClick(panelAt(*form, 23), Qt::Key_Home);
        QVERIFY(inView(*form, panelAt(*form, 0)));
    }

private:
    std::unique_ptr<MeasurementWindow> form;
};

QTEST_MAIN(tst_VantrelLineGrid)
#include "tst_VantrelLineGrid.moc"
