// The limits window: a limits file's rules as a table with each one's live
// reading, PASS or FAIL, its failing polls and the time of its first failure
// since the file was loaded, and what they come to, in the window's title and
// its summary (which assistive technology reads as the table's description).
// It loads the file, reloads it when it changes (also when an editor
// replaces it by a new file of the same name), shows its errors with their
// lines, and exports the table as CSV. The measurement window feeds the model
// it shows with every poll; the window only shows it.
#pragma once

#include <QWidget>

#include <cstddef>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace brenlow {
struct LimitsFileError;
}

namespace vantrel {

class LimitsModel;

class LimitsWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own, owned by `parent`, showing `model`, which must
    // outlive it.
    LimitsWindow(LimitsModel& model, QWidget* parent);

    // Loads the limits file at `path` into the model, watches it for
    // changes, and shows its rules, or its errors beside the rules loaded
    // before.
    void loadFile(const QString& path);

    // Shows what the model's last poll changed: the rows with a new reading,
    // the failing polls counted, and the summary.
    void showPoll();

    // Writes the table as CSV to `path`; returns why not when it could not,
    // else nothing.
    QString exportTable(const QString& path) const;

    // How long a change of the file waits for the next before it is read,
    // so that an editor's save, which may change it several times, is read
    // once and whole.
    static constexpr int kReloadDelayMs = 200;

signals:
    // The rules were loaded or reloaded: the trend windows' bands follow.
    void limitsChanged();

protected:
    // A window hidden while polls came shows them all when shown again.
    void showEvent(QShowEvent* event) override;
    // A new colour scheme tints the verdicts anew.
    void changeEvent(QEvent* event) override;

private:
    void chooseFile();
    void chooseExportFile();
    // Watches the file and its folder: an editor that saves by writing a new
    // file and renaming it over the old one leaves the old one unwatched.
    void watchFile();
    void reload();
    void showErrors(const std::vector<brenlow::LimitsFileError>& errors);
    void showAllRows();
    // Shows the live columns of a row, or with `whole` its rule as well.
    void showRow(std::size_t row, bool whole);
    void colourVerdict(QTableWidgetItem* verdict) const;
    void showSummary();

    LimitsModel& limits;
    QPushButton* loadButton;
    QPushButton* exportButton;
    QLabel* fileLabel;
    QLabel* summaryLabel;
    QPlainTextEdit* errorList;
    QTableWidget* limitsTable;
    QFileSystemWatcher* fileWatcher;
    QTimer* reloadTimer;
    // Polls came while the window was hidden.
    bool rowsStale = false;
};

} // namespace vantrel
