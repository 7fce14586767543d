#pragma once

#include "card/CardList.h"

class QComboBox;

namespace brenlow {

// Appends one entry per card to the list (names decoded from the system's
// 8-bit encoding) and selects the first entry if there is one.
void fillCardCombo(QComboBox* list, CardQueryFailure failure);

} // namespace brenlow
