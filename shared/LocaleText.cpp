#include "LocaleText.h"

#include <QLocale>

std::string LocaleDecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}
