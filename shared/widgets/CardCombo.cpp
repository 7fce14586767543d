#include "widgets/CardCombo.h"

#include <QComboBox>
#include <QString>

namespace brenlow {

namespace {

// Card names, and errno's text in the user's language, are in the system's
// 8-bit encoding.
QString systemText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void fillCardCombo(QComboBox* list, CardQueryFailure failure) {
    const CardList cards = cardList(failure);
    for (const std::string& entry : cards.entries) {
        list->addItem(systemText(entry));
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    if (cards.count.failed()) {
        // Shown where the card's entry would be, while nothing is selected.
        QString why = systemText(cardCountFailure(cards.count));
        why[0] = why[0].toUpper();
        list->setPlaceholderText(why);
        list->setToolTip(why);
    }
}

} // namespace brenlow
