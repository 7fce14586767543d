// The debug log window: every logged write of the session, in order.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace ostrine {

class DebugLogWindow : public QWidget {
    Q_OBJECT

public:
    explicit DebugLogWindow(QWidget* parent = nullptr);

    // Appends one line at the end of the log, shown or not.
    void appendLine(const QString& line);

protected:
    // Opens on the newest line, from its first column.
    void showEvent(QShowEvent* event) override;

private:
    // Read-only; only ever appended to, so it holds the whole session.
    QPlainTextEdit* logView;
};

} // namespace ostrine
