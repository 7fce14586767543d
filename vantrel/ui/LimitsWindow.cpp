/*
 * Shows a limits model as a table and keeps the two in step. A load, whether asked for by the user
 * or started by the file watcher through a short timer, goes through loadFile, which has the model
 * read the file, shows its errors, renews the watches and fills the table again. Polls take a
 * cheaper path: showPoll touches only the cells the model reports as changed, and relies on an
 * earlier full fill having made them. While the window is hidden, polls only mark the rows stale,
 * and the next show fills them all.
 */
#include "vantrel/ui/LimitsWindow.h"

#include "vantrel/logic/LimitsModel.h"
#include "vantrel/logic/LimitsTable.h"
#include "vantrel/ui/PlotColours.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/ErrorBox.h"
#include "widgets/SaveFile.h"
#include "widgets/WindowAccessible.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int column(LimitColumn which) {
    return static_cast<int>(which);
}

} // namespace

LimitsWindow::LimitsWindow(LimitsModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , limits(model)
    , loadButton(new QPushButton(QStringLiteral("Load…"), this))
    , exportButton(new QPushButton(QStringLiteral("Export…"), this))
    , fileLabel(new QLabel(this))
    , summaryLabel(new QLabel(this))
    , errorList(new QPlainTextEdit(this))
    , limitsTable(new QTableWidget(0, static_cast<int>(kLimitColumns), this))
    , fileWatcher(new QFileSystemWatcher(this))
    , reloadTimer(new QTimer(this)) {
    brenlow::useAccessibleInterfaces();
    brenlow::useWindowAccessible<LimitsWindow>();
    setObjectName(QStringLiteral("limitsWindow"));

    loadButton->setObjectName(QStringLiteral("loadButton"));
    connect(loadButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { chooseFile(); }));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this,
            brenlow::guarded(this, [this] { chooseExportFile(); }));

    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text, since a label otherwise guesses the format, and a path holding something like
    // "<b>" would be taken for markup.
    fileLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setTextFormat(Qt::PlainText);
    QFont bold = summaryLabel->font();
    bold.setBold(true);
    summaryLabel->setFont(bold);

    errorList->setObjectName(QStringLiteral("errorList"));
    errorList->setAccessibleName(QStringLiteral("Errors in the limits file"));
    errorList->setReadOnly(true);
    errorList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // About six lines of the window's font; a longer list scrolls instead of pushing the table
    // out.
    errorList->setMaximumHeight(6 * fontMetrics().height());
    errorList->hide();
    // Scroll bars are controls of their own to a screen reader: named after
    // what they scroll.
    errorList->horizontalScrollBar()->setAccessibleName(errorList->accessibleName());
    errorList->verticalScrollBar()->setAccessibleName(errorList->accessibleName());

    limitsTable->setObjectName(QStringLiteral("limitsTable"));
    limitsTable->setAccessibleName(QStringLiteral("Limits"));
    limitsTable->horizontalScrollBar()->setAccessibleName(limitsTable->accessibleName());
    limitsTable->verticalScrollBar()->setAccessibleName(limitsTable->accessibleName());
    QStringList titles;
    for (const std::string_view title : kLimitColumnTitles) {
        titles << QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    }
    limitsTable->setHorizontalHeaderLabels(titles);
    limitsTable->verticalHeader()->hide();
    limitsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    limitsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    limitsTable->setWordWrap(false);
    // Widths made once from the widest texts a column holds: sized to its
    // contents, a table measures every row again on every change.
    QHeaderView* header = limitsTable->horizontalHeader();
    // The rule column takes whatever width the others leave, so it has no entry among the fixed
    // widths below.
    header->setSectionResizeMode(column(LimitColumn::Rule), QHeaderView::Stretch);
    const QFontMetrics metrics = limitsTable->fontMetrics();
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    const std::pair<LimitColumn, QString> widest[] = {
        {LimitColumn::FileLine, QStringLiteral("00000")},
        {LimitColumn::Reading, QStringLiteral("99920.06394884 Hz")},
        {LimitColumn::Verdict, QStringLiteral("FAIL")},
        {LimitColumn::FailingPolls, QStringLiteral("0000000")},
        {LimitColumn::FirstFailure, QStringLiteral("00:00:00")}};
    // The sum starts with a typical rule, because the loop adds only the fixed columns; it is used
    // for the window's width and never sets the rule column's own.
    int columnsWidth = metrics.horizontalAdvance(QStringLiteral("C4:freq=1.25kHz±0.1%")) + padding;
    for (const auto& [which, text] : widest) {
        const int title = metrics.horizontalAdvance(titles[column(which)]);
        // A title can be wider than the values under it, so the wider of the two decides and
        // neither is cut.
        const int width = std::max(metrics.horizontalAdvance(text), title) + padding;
        header->resizeSection(column(which), width);
        columnsWidth += width;
    }

    // The folder tells of a file made, removed or renamed over the one
    // loaded; the file of its own changes.
    connect(fileWatcher, &QFileSystemWatcher::fileChanged, reloadTimer,
            qOverload<>(&QTimer::start));
    connect(fileWatcher, &QFileSystemWatcher::directoryChanged, reloadTimer,
            qOverload<>(&QTimer::start));
    reloadTimer->setObjectName(QStringLiteral("reloadTimer"));
    reloadTimer->setSingleShot(true);
    reloadTimer->setInterval(kReloadDelayMs);
    connect(reloadTimer, &QTimer::timeout, this, [this] { reload(); });

    // Escape closes the window as it closes the trend windows; the limits
    // stay loaded and judged.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(loadButton);
    top->addWidget(fileLabel, 1);
    top->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(summaryLabel);
    layout->addWidget(errorList);
    layout->addWidget(limitsTable, 1);
    // Wide enough for every column and a typical rule at the table's font,
    // so that a larger desktop font does not squeeze the rules to "…".
    const QMargins margins = layout->contentsMargins();
    // The layout's margins, the table's frame and a vertical scroll bar are added to the columns,
    // so that the bar's appearance does not eat into the rule column. The window is never made
    // narrower than 640 to begin with.
    const int tableWidth = columnsWidth + 2 * limitsTable->frameWidth() +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(std::max(640, margins.left() + tableWidth + margins.right()), 420);

    // The model may hold rules before the window exists; this also sets whether Export is enabled.
    showAllRows();
}

void LimitsWindow::loadFile(const QString& path) {
    // A reload still waiting would only read again what is about to be read.
    reloadTimer->stop();
    // The load comes first, since the error texts, the watches and the rows below are all taken
    // from the model after it. The signal goes out last, when the window already shows the new
    // state.
    showErrors(limits.load(path.toStdString()));
    watchFile();
    fileLabel->setText(QDir::toNativeSeparators(path));
    showAllRows();
    emit limitsChanged();
}

void LimitsWindow::reload() {
    const QString path = QString::fromStdString(limits.path());
    // With no path in the model there is nothing to read again.
    if (!path.isEmpty()) {
        loadFile(path);
    }
}

void LimitsWindow::watchFile() {
    const QString path = QString::fromStdString(limits.path());
    const QString folder = QFileInfo(path).absolutePath();
    // The folder's watch is kept while the folder stays the same. When it differs, the old one is
    // dropped first, so that one folder at most is watched and changes in an earlier one start no
    // reload.
    if (!fileWatcher->directories().contains(folder)) {
        if (!fileWatcher->directories().isEmpty()) {
            fileWatcher->removePaths(fileWatcher->directories());
        }
        fileWatcher->addPath(folder);
    }
    // Watched afresh on every load: a watch follows the file it was set on,
    // which a rename over it has replaced.
    if (!fileWatcher->files().isEmpty()) {
        fileWatcher->removePaths(fileWatcher->files());
    }
    // A missing file cannot be watched. Its folder still is, so the file's return, as when an
    // editor removes it and then writes it anew, starts a reload that sets the watch again.
    if (QFileInfo::exists(path)) {
        fileWatcher->addPath(path);
    }
}

void LimitsWindow::showErrors(const std::vector<brenlow::LimitsFileError>& errors) {
    if (errors.empty()) {
        errorList->clear();
        errorList->hide();
        return;
    }
    QStringList lines;
    for (const brenlow::LimitsFileError& error : errors) {
        lines << fromUtf8(brenlow::limitsErrorText(limits.path(), error));
    }
    // Rows still in the model after a load with errors go on being judged, and the list says so,
    // lest the errors be read as meaning that nothing is checked.
    if (!limits.rows().empty()) {
        lines << QStringLiteral("The rules loaded before are still checked.");
    }
    errorList->setPlainText(lines.join(QLatin1Char('\n')));
    errorList->show();
}

void LimitsWindow::showAllRows() {
    rowsStale = false;
    const auto count = static_cast<int>(limits.rows().size());
    // The count is set before the rows are filled, because the table takes items only within its
    // range. Shrinking deletes the items of the dropped rows; the remaining ones are reused by
    // showRow.
    if (limitsTable->rowCount() != count) {
        limitsTable->setRowCount(count);
    }
    for (std::size_t row = 0; row < limits.rows().size(); ++row) {
        showRow(row, true);
    }
    exportButton->setEnabled(count > 0);
    showSummary();
}

void LimitsWindow::showPoll() {
    // The model tells only what its last poll changed, so changes missed while hidden cannot be
    // collected later from it. The flag makes showEvent fill every row instead.
    if (!isVisible()) {
        rowsStale = true;
        return;
    }
    for (const std::size_t row : limits.changedRows()) {
        showRow(row, false);
    }
    for (const std::size_t row : limits.countedRows()) {
        // Here the item is used without a null check: showAllRows must have run since the model's
        // rows last changed in number, as loadFile sees to.
        limitsTable->item(static_cast<int>(row), column(LimitColumn::FailingPolls))
            ->setText(QString::number(limits.rows()[row].tally.failures));
    }
    if (limits.summaryChanged()) {
        showSummary();
    }
}

// Writes one row's texts into its cells, making the items on the first pass and reusing them
// afterwards.
void LimitsWindow::showRow(std::size_t row, bool whole) {
    const LimitRowTexts texts = limitRowTexts(limits.rows()[row]);
    const int tableRow = static_cast<int>(row);
    // A rule's line and text change only with the file.
    const std::size_t first = whole ? 0 : static_cast<std::size_t>(LimitColumn::Reading);
    for (std::size_t k = first; k < kLimitColumns; ++k) {
        const QString text = fromUtf8(texts[k]);
        QTableWidgetItem* item = limitsTable->item(tableRow, static_cast<int>(k));
        if (item == nullptr) {
            item = new QTableWidgetItem;
            if (k == static_cast<std::size_t>(LimitColumn::FileLine) ||
                k == static_cast<std::size_t>(LimitColumn::FailingPolls)) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            limitsTable->setItem(tableRow, static_cast<int>(k), item);
        } else if (item->text() == text) {
            continue;
        }
        item->setText(text);
        if (k == static_cast<std::size_t>(LimitColumn::Verdict)) {
            colourVerdict(item);
        }
    }
}

void LimitsWindow::colourVerdict(QTableWidgetItem* verdict) const {
    const QString word = verdict->text();
    // No verdict yet: empty values clear both roles, and the cell goes back to the table's own
    // colours instead of keeping those of an earlier verdict.
    if (word.isEmpty()) {
        verdict->setData(Qt::BackgroundRole, QVariant());
        verdict->setData(Qt::ForegroundRole, QVariant());
    } else {
        // The window's palette, which its table inherits: a change reaches the
        // window before its children.
        const VerdictColours colours = verdictColours(palette());
        // Any word but PASS gets the failing colours.
        const bool pass = word == QLatin1String("PASS");
        verdict->setBackground(pass ? colours.pass : colours.fail);
        verdict->setForeground(pass ? colours.passText : colours.failText);
    }
}

void LimitsWindow::showSummary() {
    const QString summary = fromUtf8(limits.summary());
    if (summaryLabel->text() == summary) {
        return;
    }
    summaryLabel->setText(summary);
    limitsTable->setAccessibleDescription(summary);
    if (limits.path().empty()) {
        setWindowTitle(QStringLiteral("Limits"));
    } else {
        setWindowTitle(
            QStringLiteral("Limits: %1, %2")
                .arg(QFileInfo(QString::fromStdString(limits.path())).fileName(), summary));
    }
}

QString LimitsWindow::exportTable(const QString& path) const {
    // The text is made from the model, not from the cells, so a window hidden during polls exports
    // the present state although its table lags behind.
    const std::string text = limitsTableCsv(limits);
    return brenlow::saveWholeFile(path, text);
}

void LimitsWindow::chooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load Limits"), QString::fromStdString(limits.path()),
        QStringLiteral("Limits files (*.limits *.txt);;All files (*)"));
    // A cancelled dialog returns an empty path, and the loaded limits stay as they are.
    if (!path.isEmpty()) {
        loadFile(path);
    }
}

void LimitsWindow::chooseExportFile() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Limits"),
                                                      QString(), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    // An empty string means the export succeeded; only a reason for failure opens the box.
    if (const QString error = exportTable(path); !error.isEmpty()) {
        brenlow::showErrorBox(this,
                              QStringLiteral("The limits could not be exported to \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(path), error));
    }
}

void LimitsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without missed polls the cells are still right, and showing the window costs nothing more.
    if (rowsStale) {
        showAllRows();
    }
}

void LimitsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // This local name hides the file's column() helper, hence the cast written out.
        const int column = static_cast<int>(LimitColumn::Verdict);
        for (int row = 0; row < limitsTable->rowCount(); ++row) {
            if (QTableWidgetItem* verdict = limitsTable->item(row, column)) {
                // The verdicts' colours are stored in the items and do not follow the palette by
                // themselves. Filling the rows again would not help, since showRow passes over
                // cells whose text is unchanged.
                colourVerdict(verdict);
            }
        }
    }
}

} // namespace vantrel
