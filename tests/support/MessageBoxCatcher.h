// Answers every modal message box that opens while it lives, recording what
// each one showed. A modal box runs a nested event loop; the catcher's timer
// runs inside it, finds the box and presses OK.
#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

class MessageBoxCatcher : public QObject {
public:
    struct SeenBox {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent = nullptr;
    };

    // runBeforeClosing runs with the box still open, e.g. to stop the timer
    // whose tick raised it.
    explicit MessageBoxCatcher(std::function<void()> runBeforeClosing = {})
        : beforeClosing(std::move(runBeforeClosing)) {
        connect(&poll, &QTimer::timeout, this, [this] { closeModalBox(); });
        poll.start(5);
    }

    const QList<SeenBox>& seen() const { return boxes; }
    qsizetype count() const { return boxes.size(); }
    // The last box seen; call only when count() > 0.
    const SeenBox& last() const { return boxes.constLast(); }

private:
    void closeModalBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        if (beforeClosing) {
            beforeClosing();
        }
        boxes.append(SeenBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                             box->parentWidget()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->done(QMessageBox::Ok);
        }
    }

    std::function<void()> beforeClosing;
    QTimer poll;
    QList<SeenBox> boxes;
};
