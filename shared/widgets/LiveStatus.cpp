/*
 * Keeps the last status line and presents it to assistive technology as the name of a
 * notification. announce() stores the line and sends the events; LiveStatusAccessible holds no
 * copy and answers from the LiveStatus and its window when asked. That interface comes from
 * liveStatusAccessible(), which has to be installed as a factory.
 */
#include "widgets/LiveStatus.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace brenlow {

namespace {

class LiveStatusAccessible : public QAccessibleObject {
public:
    explicit LiveStatusAccessible(LiveStatus* status)
        : QAccessibleObject(status) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(status()->window());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text which) const override {
        return which == QAccessible::Name ? status()->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    // Showing from the first line on, for as long as its window is shown.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = status()->text().isEmpty() || !status()->window()->isVisible();
        return state;
    }
    // The window's place: the status has none of its own.
    QRect rect() const override {
        const QWidget* window = status()->window();
        return {window->mapToGlobal(QPoint(0, 0)), window->size()};
    }

private:
    LiveStatus* status() const { return static_cast<LiveStatus*>(object()); }
};

} // namespace

LiveStatus::LiveStatus(QWidget* window)
    : QObject(window) {
    setObjectName(QStringLiteral("liveStatus"));
}

// The cast rests on the constructor making the window the parent; giving the status another parent
// that is no widget would break it.
QWidget* LiveStatus::window() const {
    return static_cast<QWidget*>(parent());
}

void LiveStatus::announce(const QString& text) {
    // Stored before the events go out, because a listener handling them reads the name and state
    // back through text().
    line = text;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(text);
}

// Takes an object only under the exact class name LiveStatus; null leaves it to other factories.
QAccessibleInterface* liveStatusAccessible(const QString& className, QObject* object) {
    auto* status = qobject_cast<LiveStatus*>(object);
    if (status == nullptr || className != QLatin1String(LiveStatus::staticMetaObject.className())) {
        return nullptr;
    }
    return new LiveStatusAccessible(status);
}

} // namespace brenlow
