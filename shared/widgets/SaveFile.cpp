/*
 * Saves bytes through QSaveFile, turning the first failure of open, write or commit into its error
 * text.
 */
#include "widgets/SaveFile.h"

#include <QSaveFile>

namespace brenlow {

QString saveWholeFile(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace brenlow
