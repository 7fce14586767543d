// A top-level window as assistive technology sees it: with the window role,
// which AT-SPI calls a frame (a plain QWidget is a "filler" to it), and its
// LiveStatus, if it has one, last among its children.
#pragma once

#include <QAccessibleWidget>

namespace brenlow {

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

// Gives the windows of class `Window`, not those of its subclasses, a
// WindowAccessible: the programs' own windows, each of which calls it as it
// is made. Dialogs, menus and Qt's other windows keep their own interfaces.
template <class Window> void useWindowAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                auto* window = qobject_cast<Window*>(object);
                if (window == nullptr ||
                    className != QLatin1String(Window::staticMetaObject.className())) {
                    return nullptr;
                }
                return new WindowAccessible(window);
            });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace brenlow
