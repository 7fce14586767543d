// Context menus from the keyboard: Shift+F10, which Qt leaves alone on
// Linux, and the Menu key, which laptops often lack.
#pragma once

class QWidget;

namespace brenlow {

// In `window`, Shift+F10 and the Menu key both send the focused widget the
// context menu event the Menu key sends, at the text cursor of a widget that
// takes typed text and at the centre of any other; a widget without a menu
// of its own passes it on to its parent, as for the mouse.
void openMenusFromKeyboard(QWidget* window);

} // namespace brenlow
