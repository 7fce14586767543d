// A file the user saves from a window (an export, an image's data, a log): the
// whole text or nothing, through a temporary file renamed over the old one, so
// that a failure leaves what was there before.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace brenlow {

// Writes bytes to path; the reason it failed, empty when it did not.
QString saveWholeFile(const QString& path, QByteArrayView bytes);

} // namespace brenlow
