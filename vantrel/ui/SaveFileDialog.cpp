#include "vantrel/ui/SaveFileDialog.h"

#include "vantrel/logic/FormatFilter.h"

#include <QFileDialog>
#include <QStringList>

namespace vantrel {

namespace {

// The ending the dialog adds to a name without one, without its dot.
QString suffixOf(brenlow::OutputFormat format) {
    const std::string_view ending = brenlow::sampleFormat(format).endings.front();
    return QString::fromUtf8(ending.data() + 1, static_cast<qsizetype>(ending.size() - 1));
}

} // namespace

QString askSaveFileName(QWidget* parent, const QString& caption,
                        std::span<const brenlow::OutputFormat> formats) {
    QFileDialog dialog(parent, caption, QString(), QString::fromStdString(formatFilter(formats)));
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffixOf(formats.front()));
    const auto chosenFormat = [&dialog, formats] {
        return formatOfFilter(dialog.selectedNameFilter().toStdString(), formats)
            .value_or(formats.front());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &chosenFormat] {
        dialog.setDefaultSuffix(suffixOf(chosenFormat()));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // A native dialog may hand back the name as typed.
    return QString::fromStdString(
        withFileEnding(dialog.selectedFiles().constFirst().toStdString(), chosenFormat()));
}

} // namespace vantrel
