/*
 * Reads the separator afresh from Qt's default locale on each call.
 */
#include "widgets/LocaleText.h"

#include <QLocale>

namespace brenlow {

std::string localeDecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

} // namespace brenlow
