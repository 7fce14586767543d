/*
 * Makes a screen reader hear a value label together with its headings: the first label built
 * installs a factory, which hands Qt an accessible interface that reads name and headings from the
 * label on each query.
 */
#include "vantrel/ui/HeadedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vantrel {

namespace {

class HeadedLabelAccessible : public QAccessibleWidget {
public:
    explicit HeadedLabelAccessible(HeadedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text which) const override {
        // An accessible name set on the label wins; only without one does its text serve as the
        // name.
        if (which == QAccessible::Name && label()->accessibleName().isEmpty()) {
            return label()->text();
        }
        return QAccessibleWidget::text(which);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found =
            QAccessibleWidget::relations(match);
        // Qt passes the relations it wants as a mask, so a query for other kinds gets only the
        // base class's answer.
        if ((match & QAccessible::Label) != 0) {
            for (QLabel* heading : {label()->rowHeading(), label()->columnHeading()}) {
                found.append({QAccessible::queryAccessibleInterface(heading), QAccessible::Label});
            }
        }
        return found;
    }

private:
    HeadedLabel* label() const { return static_cast<HeadedLabel*>(widget()); }
};

QAccessibleInterface* headedLabelAccessible(const QString& className, QObject* object) {
    auto* label = qobject_cast<HeadedLabel*>(object);
    // Qt asks with each class name up the inheritance chain; answering to this one name leaves
    // subclasses to factories of their own first.
    if (label == nullptr || className != QLatin1String(HeadedLabel::staticMetaObject.className())) {
        return nullptr;
    }
    return new HeadedLabelAccessible(label);
}

} // namespace

HeadedLabel::HeadedLabel(const QString& text, QLabel* rowHeading, QLabel* columnHeading,
                         QWidget* parent)
    : QLabel(text, parent)
    , row(rowHeading)
    , column(columnHeading) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&headedLabelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
}

} // namespace vantrel
