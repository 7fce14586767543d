#pragma once

#include "card/CardList.h"

class QComboBox;

namespace brenlow {

// Appends one entry per card to the list (names decoded from the system's
// 8-bit encoding) and selects the first entry if there is one. When the
// driver could not count its cards, the list stays empty and says why, with
// errno's text, in its place (placeholder) and its tooltip.
void fillCardCombo(QComboBox* list, CardQueryFailure failure);

} // namespace brenlow
