// A drop-down list as assistive technology sees it: named by its purpose
// (its accessible name, else its label) with its current entry as its value
// and text. Qt names a combo box on Linux after its current entry, so that a
// screen reader announcing the new name hears the new entry; this one keeps
// its name and tells of a new entry as a change of its text instead.
#pragma once

#include "widgets/ReadOnlyAccessibleText.h"

#include <QAccessibleWidget>

class QComboBox;

namespace brenlow {

class ComboBoxAccessible : public QAccessibleWidget, public ReadOnlyAccessibleText {
public:
    explicit ComboBoxAccessible(QComboBox* combo);

    // Name: the accessible name, else the label's text; Value: the current
    // entry.
    QString text(QAccessible::Text which) const override;
    QString text(int startOffset, int endOffset) const override;

    // The list of entries, as the drop-down shows them, named as the combo
    // box is.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    void* interface_cast(QAccessible::InterfaceType type) override;

    // Opens the drop-down, or closes it when open.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

protected:
    QString readOnlyText() const override;

private:
    QComboBox* comboBox() const;
};

// The accessible factory that gives every combo box that cannot be typed
// in a ComboBoxAccessible (see QAccessible::installFactory).
QAccessibleInterface* comboBoxAccessible(const QString& className, QObject* object);

} // namespace brenlow
