#include "vantrel/ui/MonospaceFont.h"

namespace vantrel {

QFont monospaceFont(QFont font) {
    font.setFamily(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace vantrel
