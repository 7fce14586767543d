// What the measurement window's tests share: two scripted cards, a fresh
// window for every test, and the window's controls found by their object
// names. The register console's controls are asked for through the window,
// which builds the console on its first request.
#pragma once

#include "fake/FakeKestly.h"
#include "vantrel/ui/LinePanel.h"
#include "vantrel/ui/MeasurementWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

inline const QString kAppTitle = QStringLiteral("Brenlow Phase 2 eTest");

inline void scriptCards(int count) {
    fake::script().numCards = count;
    for (int i = 0; i < count; ++i) {
        fake::script().cards[i] = fake::CardInfo{true, static_cast<uint32_t>(0xC60 + i),
                                                 "Card " + std::to_string(i), std::nullopt, 0};
    }
}

template <class Widget> Widget* child(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QLatin1String(name));
}
inline QPushButton* startStopButton(const QWidget& window) {
    return child<QPushButton>(window, "startStopButton");
}
inline QTimer* pollTimer(const QWidget& window) {
    return child<QTimer>(window, "pollTimer");
}
inline QWidget* linePanelGrid(const QWidget& window) {
    return child<QWidget>(window, "linePanelGrid");
}
inline QComboBox* cardCombo(const QWidget& window) {
    return child<QComboBox>(window, "cardCombo");
}

inline vantrel::LinePanel* panelAt(const QWidget& window, int line) {
    return window.findChild<vantrel::LinePanel*>(QStringLiteral("linePanel%1").arg(line));
}
inline QString reading(const QWidget& window, int index, const char* box) {
    return child<QLineEdit>(*panelAt(window, index), box)->text();
}

// A test class derives from this beside QObject and calls openWindow() from
// its init() and closeWindow() from its cleanup().
class MeasurementWindowFixture {
protected:
    void openWindow() {
        fake::Reset();
        scriptCards(2);
        form = std::make_unique<vantrel::MeasurementWindow>();
        fake::calls().clear();
    }
    void closeWindow() { form.reset(); }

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

    std::unique_ptr<vantrel::MeasurementWindow> form;
};
