// The debug log window: every logged write of the session, in order.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class TLogForm : public QWidget {
    Q_OBJECT

public:
    explicit TLogForm(QWidget* parent = nullptr);

    // Appends one line at the end and keeps the caret at that line's start,
    // so the view shows the newest line from its first column, now or when
    // the window is next shown.
    void AppendLine(const QString& line);

    // Read-only; only ever appended to, so it holds the whole session.
    QPlainTextEdit* LogMemo;
};
