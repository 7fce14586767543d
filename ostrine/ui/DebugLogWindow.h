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

    // Writes the log's text as it stands to `path` as UTF-8, one line end
    // after each line, the last included; returns why not when it could not,
    // else nothing. "Save As..." in the log's menu asks
    // for the file.
    QString saveAs(const QString& path) const;

    // Builds the log's view before the window is first shown.
    void setVisible(bool visible) override;

protected:
    // Opens on the newest line, from its first column.
    void showEvent(QShowEvent* event) override;

private:
    // The log's view, built on the first call.
    QPlainTextEdit* view();
    // The log's own menu (Copy, Select All) with "Save As..." added.
    void showLogMenu(const QPoint& at);
    void chooseFileAndSave();

    // Read-only; only ever appended to, so it holds the whole session. None
    // until the first line or the first show.
    QPlainTextEdit* logView = nullptr;
};

} // namespace ostrine
