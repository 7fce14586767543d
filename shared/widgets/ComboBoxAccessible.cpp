/*
 * Presents a QComboBox to assistive technology as a widget with a value, a readable text, one
 * child and two actions. Queries read the combo box afresh, so no entry is cached for them; only
 * the change announcement remembers the entry it told last. comboBoxAccessible() decides which
 * objects get this interface.
 */
#include "widgets/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace brenlow {

namespace {

// Tells of a new entry as the text it replaces and the text put in its
// place, from the first change on that the combo box's interface sees.
void announceEntries(QComboBox* combo) {
    // The lambda is mutable because it carries the old entry from one change to the next: going
    // from "A" to "B" to "C" tells A/B, then B/C. With the combo box as context, the connection
    // ends with it.
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [combo, shown = combo->currentText()](const QString& entry) mutable {
                         QAccessibleTextUpdateEvent event(combo, 0, shown, entry);
                         QAccessible::updateAccessibility(&event);
                         shown = entry;
                     });
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox) {
    announceEntries(combo);
}

QComboBox* ComboBoxAccessible::comboBox() const {
    return static_cast<QComboBox*>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text which) const {
    if (which == QAccessible::Value) {
        return comboBox()->currentText();
    }
    return QAccessibleWidget::text(which);
}

QString ComboBoxAccessible::text(int startOffset, int endOffset) const {
    return ReadOnlyAccessibleText::text(startOffset, endOffset);
}

QString ComboBoxAccessible::readOnlyText() const {
    return comboBox()->currentText();
}

int ComboBoxAccessible::childCount() const {
    return 1;
}

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
    if (index != 0) {
        return nullptr;
    }
    // The drop-down's list is named as the combo box is when it is asked for.
    QAbstractItemView* list = comboBox()->view();
    const QString name = QAccessibleWidget::text(QAccessible::Name);
    // Setting the name only when it differs spares listeners a name change event on each query.
    if (list->accessibleName() != name) {
        list->setAccessibleName(name);
    }
    return QAccessible::queryAccessibleInterface(list);
}

// Compares the objects behind the interfaces, and must agree with child(), which has the view at
// index 0.
int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child != nullptr && child->object() == comboBox()->view() ? 0 : -1;
}

// The cast comes before the conversion to void*, since with two base classes the text interface
// may lie at another address than `this`.
void* ComboBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QStringList ComboBoxAccessible::actionNames() const {
    return {showMenuAction(), pressAction()};
}

// Both actions do the same: they toggle the drop-down by whether its list is visible. Other names
// are ignored.
void ComboBoxAccessible::doAction(const QString& actionName) {
    if (actionName != showMenuAction() && actionName != pressAction()) {
        return;
    }
    if (comboBox()->view()->isVisible()) {
        comboBox()->hidePopup();
    } else {
        comboBox()->showPopup();
    }
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

// QAccessible asks with the object's own class name first, then with those of its base classes, so
// a subclass is taken only at "QComboBox", after factories for its own name had their turn. Null
// leaves the object to others.
QAccessibleInterface* comboBoxAccessible(const QString& className, QObject* object) {
    auto* combo = qobject_cast<QComboBox*>(object);
    if (combo == nullptr || combo->isEditable() || className != QLatin1String("QComboBox")) {
        return nullptr;
    }
    return new ComboBoxAccessible(combo);
}

} // namespace brenlow
