// The debug log window: every logged write of the session, in order.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class TLogForm : public QWidget {
    Q_OBJECT

public:
    explicit TLogForm(QWidget* parent = nullptr);

    // Read-only; only ever appended to, so it holds the whole session.
    QPlainTextEdit* LogMemo;

protected:
    // Opens on the newest line, from its first column.
    void showEvent(QShowEvent* event) override;
};
