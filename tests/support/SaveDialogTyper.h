// Types a file name into the modal save dialog that opens while it lives, as
// a user would: in the dialog's folder `folder`, the filter `filter` chosen
// (if given), the name typed into its file name box and Enter pressed. A
// modal dialog runs a nested event loop; the typer's timer runs inside it.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtTest>

class SaveDialogTyper : public QObject {
public:
    SaveDialogTyper(QString folder, QString name, QString filter = {})
        : dialogFolder(std::move(folder))
        , typedName(std::move(name))
        , chosenFilter(std::move(filter)) {
        connect(&poll, &QTimer::timeout, this, [this] { type(); });
        poll.start(5);
    }

    // Whether a dialog came, and its title.
    bool typed() const { return !title.isEmpty(); }
    const QString& dialogTitle() const { return title; }

private:
    void type() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        title = dialog->windowTitle();
        dialog->setDirectory(dialogFolder);
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Not Qt's own dialog: nothing to type into, and the test fails.
        if (filters == nullptr || nameBox == nullptr) {
            dialog->reject();
            return;
        }
        if (!chosenFilter.isEmpty()) {
            filters->setCurrentIndex(filters->findText(chosenFilter));
            // What a click on the list's entry sends.
            emit filters->activated(filters->currentIndex());
            emit filters->textActivated(filters->currentText());
        }
        nameBox->clear();
        QTest::keyClicks(nameBox, typedName);
        // A name the folder's files start with opens the completer's list,
        // which would take the Enter for itself: as a user who has typed on,
        // past its offer.
        if (nameBox->completer() != nullptr) {
            nameBox->completer()->popup()->hide();
        }
        QTest::keyClick(nameBox, Qt::Key_Return);
    }

    QString dialogFolder;
    QString typedName;
    QString chosenFilter;
    QString title;
    QTimer poll;
};
