// An error escaping an event handler is shown in a message box captioned with
// the application title, and the tool goes on.
#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

// Modal error box: caption QGuiApplication::applicationDisplayName(), the
// given text, one OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

// Wraps an event handler so that an exception escaping it is shown by
// ShowErrorBox instead of unwinding through the toolkit. Use it on every
// connect of a handler that can throw:
//   connect(button, &QPushButton::clicked, this, Guarded(this, [this] { ... }));
// The handler takes no arguments; capture what it needs (the sender, say).
template <class Handler> auto Guarded(QWidget* parent, Handler handler) {
    return [parent, handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowErrorBox(parent, QString::fromUtf8(error.what()));
        }
    };
}
