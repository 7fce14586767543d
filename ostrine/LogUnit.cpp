#include "LogUnit.h"

#include <QPlainTextEdit>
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
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogMemo);
}

void TLogForm::AppendLine(const QString& line) {
    LogMemo->appendPlainText(line);
    QTextCursor caret = LogMemo->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    LogMemo->setTextCursor(caret);
}
