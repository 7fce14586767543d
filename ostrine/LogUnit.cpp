#include "LogUnit.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , LogMemo(new QPlainTextEdit(this)) {
    setObjectName("LogForm");
    setWindowTitle("Debug Log");
    resize(374, 231);
    // Closing this window only hides it; the program ends with the main
    // window even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    LogMemo->setObjectName("LogMemo");
    LogMemo->setAccessibleName("Debug Log");
    LogMemo->setReadOnly(true);
    // Nothing in a read-only log can be undone; an undo stack would only grow
    // by a few entries with every line for the whole session.
    LogMemo->setUndoRedoEnabled(false);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogMemo);
}

// Lines appended while the log is hidden leave the caret at the end of the
// last one, which would open the view scrolled to the right. Moving the caret
// here rather than on every append keeps an append at the plain text edit's
// own cost; while the log is shown the edit keeps its view at the bottom.
void TLogForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTextCursor caret = LogMemo->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    LogMemo->setTextCursor(caret);
    LogMemo->horizontalScrollBar()->setValue(0);
    LogMemo->verticalScrollBar()->setValue(LogMemo->verticalScrollBar()->maximum());
}
