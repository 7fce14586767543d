#include "widgets/CardCombo.h"

#include <QComboBox>
#include <QString>

namespace brenlow {

void fillCardCombo(QComboBox* list, CardQueryFailure failure) {
    for (const std::string& entry : cardListEntries(failure)) {
        // Card names are in the system's 8-bit encoding.
        list->addItem(QString::fromLocal8Bit(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

} // namespace brenlow
