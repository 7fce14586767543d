#include "vantrel/ui/MonospaceFont.h"

#include <QFontInfo>

namespace vantrel {

QFont monospaceFont(QFont font) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFamily(QStringLiteral("Monospace"));
    if (QFontInfo(font).fixedPitch()) {
        return font;
    }
    QFont installed = font;
    installed.setFamily(QStringLiteral("DejaVu Sans Mono"));
    return QFontInfo(installed).fixedPitch() ? installed : font;
}

} // namespace vantrel
