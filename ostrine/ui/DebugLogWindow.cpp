#include "ostrine/ui/DebugLogWindow.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace ostrine {

DebugLogWindow::DebugLogWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , logView(new QPlainTextEdit(this)) {
    setObjectName("debugLogWindow");
    setWindowTitle("Debug Log");
    resize(374, 231);
    // Closing this window only hides it; the program ends with the output
    // window even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    logView->setObjectName("logView");
    logView->setAccessibleName("Debug Log");
    logView->setReadOnly(true);
    // Nothing in a read-only log can be undone; an undo stack would only grow
    // by a few entries with every line for the whole session.
    logView->setUndoRedoEnabled(false);
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logView);

    // Escape closes (hides) the log as it would a dialog; the window manager
    // keeps choosing where it opens next time.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

void DebugLogWindow::appendLine(const QString& line) {
    logView->appendPlainText(line);
}

// Lines appended while the log is hidden leave the caret at the end of the
// last one, which would open the view scrolled to the right. Moving the caret
// here rather than on every append keeps an append at the plain text edit's
// own cost; while the log is shown the edit keeps its view at the bottom.
void DebugLogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTextCursor caret = logView->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    logView->setTextCursor(caret);
    logView->horizontalScrollBar()->setValue(0);
    logView->verticalScrollBar()->setValue(logView->verticalScrollBar()->maximum());
}

} // namespace ostrine
