// An error escaping an event handler is shown in a message box captioned with
// the application title, and the tool goes on.
#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace brenlow {

// Modal error box: caption applicationTitle() (see AppIdentity.h), the
// given text, one OK button.
void showErrorBox(QWidget* parent, const QString& text);

// Wraps an event handler so that an exception escaping it is shown by
// showErrorBox instead of unwinding through Qt. Use it on every
// connect of a handler that can throw:
//   connect(button, &QPushButton::clicked, this, guarded(this, [this] { ... }));
// The handler takes no arguments; capture what it needs (the sender, say).
template <class Handler> auto guarded(QWidget* parent, Handler handler) {
    return [parent, handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception& error) {
            showErrorBox(parent, QString::fromUtf8(error.what()));
        }
    };
}

} // namespace brenlow
