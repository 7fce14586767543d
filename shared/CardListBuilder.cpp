#include "CardListBuilder.h"

#include <QComboBox>
#include <QString>

void CardListBuilder(QComboBox* list, CardQueryFailure failure) {
    for (const std::string& entry : CardListEntries(failure)) {
        // Card names are in the system's 8-bit encoding.
        list->addItem(QString::fromLocal8Bit(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}
