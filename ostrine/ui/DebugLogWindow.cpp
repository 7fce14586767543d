#include "ostrine/ui/DebugLogWindow.h"

#include "widgets/AccessibleInterfaces.h"
#include "widgets/ErrorBox.h"
#include "widgets/KeyboardMenus.h"
#include "widgets/SaveFile.h"
#include "widgets/WindowAccessible.h"

#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace ostrine {

DebugLogWindow::DebugLogWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    brenlow::useAccessibleInterfaces();
    brenlow::useWindowAccessible<DebugLogWindow>();
    setObjectName("debugLogWindow");
    setWindowTitle("Debug Log");
    resize(374, 231);
    // Closing this window only hides it; the program ends with the output
    // window even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Escape closes (hides) the log as it would a dialog; the window manager
    // keeps choosing where it opens next time.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    brenlow::openMenusFromKeyboard(this);
}

// The view is built when it is first needed: the first line arrives, or the
// window is first shown. Until then the hidden log costs the program's start
// nothing but this window.
QPlainTextEdit* DebugLogWindow::view() {
    if (logView != nullptr) {
        return logView;
    }
    logView = new QPlainTextEdit(this);
    logView->setObjectName("logView");
    logView->setAccessibleName("Debug Log");
    logView->setReadOnly(true);
    // Nothing in a read-only log can be undone; an undo stack would only grow
    // by a few entries with every line for the whole session.
    logView->setUndoRedoEnabled(false);
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->horizontalScrollBar()->setAccessibleName(logView->accessibleName());
    logView->verticalScrollBar()->setAccessibleName(logView->accessibleName());
    logView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(logView, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { showLogMenu(at); });
    layout()->addWidget(logView);
    return logView;
}

void DebugLogWindow::appendLine(const QString& line) {
    view()->appendPlainText(line);
}

QString DebugLogWindow::saveAs(const QString& path) const {
    QByteArray text = logView != nullptr ? logView->toPlainText().toUtf8() : QByteArray();
    // A text file's last line ends as every other does; an empty log stays
    // an empty file.
    if (!text.isEmpty()) {
        text.append('\n');
    }
    return brenlow::saveWholeFile(path, text);
}

void DebugLogWindow::showLogMenu(const QPoint& at) {
    QMenu* menu = logView->createStandardContextMenu();
    menu->setObjectName("logMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* saveAsAction = menu->addAction("Save &As…");
    saveAsAction->setObjectName("saveAsAction");
    connect(saveAsAction, &QAction::triggered, this,
            brenlow::guarded(this, [this] { chooseFileAndSave(); }));
    menu->popup(logView->viewport()->mapToGlobal(at));
}

void DebugLogWindow::chooseFileAndSave() {
    const QString path =
        QFileDialog::getSaveFileName(this, "Save Debug Log", QString(), "Text (*.txt *.log)");
    if (path.isEmpty()) {
        return;
    }
    const QString error = saveAs(path);
    if (!error.isEmpty()) {
        brenlow::showErrorBox(
            this,
            QString("Could not write \"%1\": %2.").arg(QDir::toNativeSeparators(path), error));
    }
}

void DebugLogWindow::setVisible(bool visible) {
    if (visible) {
        view();
    }
    QWidget::setVisible(visible);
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
