// A window's spoken status line: each new line is told to assistive
// technology as it is set, and shown nowhere on the screen. Qt 6.4 has no
// announcement event, and its AT-SPI bridge forwards no alert; what it does
// forward, and screen readers speak as it appears, is a notification that
// becomes showing. The status is such a notification, the last child of its
// window's accessible interface (WindowAccessible), named by the line.
#pragma once

#include <QObject>
#include <QString>

class QAccessibleInterface;
class QWidget;

namespace brenlow {

class LiveStatus : public QObject {
    Q_OBJECT

public:
    // A child of `window`, which must be a top-level window whose accessible
    // interface is a WindowAccessible.
    explicit LiveStatus(QWidget* window);

    QWidget* window() const;
    // The last line told; empty before the first.
    const QString& text() const { return line; }

    // Tells `text` to assistive technology, even when it is the line told
    // last: its name changes to it, and it is shown anew. A screen reader
    // drops what is not focused while a burst of events waits (Orca: past
    // 50 queued), so a window tells its status after the events of the
    // change it tells of, not amid them.
    void announce(const QString& text);

signals:
    void announced(const QString& text);

private:
    QString line;
};

// The accessible factory for LiveStatus (see QAccessible::installFactory).
QAccessibleInterface* liveStatusAccessible(const QString& className, QObject* object);

} // namespace brenlow
