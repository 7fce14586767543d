// What the tests of Ostrine's two windows share: the output window and its
// debug log made afresh on the fake's cards, their controls found by their
// object names, and the log's lines and the status bar's colour as shown.
#pragma once

#include "fake/FakeKestly.h"
#include "ostrine/logic/FlashFade.h"
#include "ostrine/ui/DebugLogWindow.h"
#include "ostrine/ui/OutputWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>

inline QColor toColor(ostrine::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

inline int countWrites() {
    return static_cast<int>(
        std::count_if(fake::calls().begin(), fake::calls().end(), [](const fake::Call& c) {
            return c.fn == fake::Fn::RelOutPortB || c.fn == fake::Fn::RelOutPortL;
        }));
}

// A test class derives from this beside QObject; its init() calls
// createOnOneCard() (or scripts the cards and calls create()), its cleanup()
// calls destroy().
class OstrineWindowsFixture {
protected:
    std::unique_ptr<ostrine::OutputWindow> window;
    std::unique_ptr<ostrine::DebugLogWindow> debugLog;

    // The controls, found by their object names.
    QComboBox* cardCombo = nullptr;
    QComboBox* pinCombo = nullptr;
    QLineEdit* pulseCountEdit = nullptr;
    QGroupBox* periodGroup = nullptr;
    QSlider* periodSlider = nullptr;
    QGroupBox* countGroup = nullptr;
    QSlider* countSlider = nullptr;
    QWidget* buttonRow = nullptr;
    QCheckBox* directionCheck = nullptr;
    QCheckBox* ctrlCheck = nullptr;
    QCheckBox* selectCheck = nullptr;
    QPushButton* updateButton = nullptr;
    QPushButton* debugLogButton = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* statusLabel = nullptr;
    QTimer* flashTimer = nullptr;
    QStringList missing;

    template <class T> T* find(QObject* parent, const char* name) {
        T* found = parent->findChild<T*>(name);
        if (found == nullptr) {
            missing << name;
        }
        return found;
    }

    // Both windows on the fake's cards; false when a control is missing.
    bool create() {
        window = std::make_unique<ostrine::OutputWindow>();
        debugLog = std::make_unique<ostrine::DebugLogWindow>();
        window->setDebugLog(debugLog.get());
        missing.clear();
        cardCombo = find<QComboBox>(window.get(), "cardCombo");
        pinCombo = find<QComboBox>(window.get(), "pinCombo");
        pulseCountEdit = find<QLineEdit>(window.get(), "pulseCountEdit");
        periodGroup = find<QGroupBox>(window.get(), "periodGroup");
        periodSlider = find<QSlider>(window.get(), "periodSlider");
        countGroup = find<QGroupBox>(window.get(), "countGroup");
        countSlider = find<QSlider>(window.get(), "countSlider");
        buttonRow = find<QWidget>(window.get(), "buttonRow");
        directionCheck = find<QCheckBox>(window.get(), "directionCheck");
        ctrlCheck = find<QCheckBox>(window.get(), "ctrlCheck");
        selectCheck = find<QCheckBox>(window.get(), "selectCheck");
        updateButton = find<QPushButton>(window.get(), "updateButton");
        debugLogButton = find<QPushButton>(window.get(), "debugLogButton");
        statusBar = find<QStatusBar>(window.get(), "statusBar");
        statusLabel = find<QLabel>(window.get(), "statusLabel");
        flashTimer = find<QTimer>(window.get(), "flashTimer");
        if (!missing.isEmpty()) {
            qWarning() << "controls not found:" << missing;
        }
        return missing.isEmpty();
    }

    // Both windows on one scripted card, the fake's calls cleared.
    bool createOnOneCard() {
        fake::Reset();
        fake::script().numCards = 1;
        fake::script().cards[0] = fake::CardInfo{true, 0xC60, "XY", {}, 0};
        return create();
    }

    void destroy() {
        window.reset();
        debugLog.reset();
    }

    // The log's view: built by the log's first line or its first show.
    QPlainTextEdit* logView() const { return debugLog->findChild<QPlainTextEdit*>("logView"); }

    QStringList logLines() const {
        if (logView() == nullptr) {
            return {};
        }
        const QString text = logView()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    QColor statusColor() const { return statusBar->palette().color(QPalette::Window); }

    int flashCounter() const { return window->flashFade().counter(); }

    void setWindowColor(const QColor& color) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, color);
        window->setPalette(palette);
    }
};
