/*
 * Gives a window two shortcuts that each send its focused widget a keyboard context menu event.
 */
#include "widgets/KeyboardMenus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QShortcut>
#include <QWidget>

namespace brenlow {

namespace {

void openFocusedMenu(const QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    // The focus can be nowhere, or in another window of the program; then nothing is sent.
    if (focused == nullptr || focused->window() != window) {
        return;
    }
    // `at` is in the widget's own coordinates; the event carries the screen position too, hence
    // mapToGlobal() below.
    const QPoint at = focused->testAttribute(Qt::WA_InputMethodEnabled)
                          ? focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()
                          : focused->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
    QApplication::sendEvent(focused, &event);
}

} // namespace

void openMenusFromKeyboard(QWidget* window) {
    for (const QKeySequence& keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [window] { openFocusedMenu(window); });
    }
}

} // namespace brenlow
