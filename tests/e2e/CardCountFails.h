// A program's card list on the real simulated driver whose card count fails
// (KESTLY_SIM_FAIL_COUNT=1): it stays empty and says the driver's failure
// with errno's text, where the card would be and as its tooltip. Each
// program's check is a test program of its own, linking that program alone.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <QtTest>

inline void checkCardListSaysWhy(const QWidget& window) {
    QCOMPARE(qEnvironmentVariable("KESTLY_SIM_FAIL_COUNT"), QString("1"));
    const auto* list = window.findChild<QComboBox*>(QStringLiteral("cardCombo"));
    QVERIFY(list != nullptr);
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->currentIndex(), -1);
    const QString why("The driver could not count the cards: Input/output error");
    QCOMPARE(list->placeholderText(), why);
    QCOMPARE(list->toolTip(), why);
}
