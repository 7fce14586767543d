// Entries of the card drop-down list, one per card number, so that the list
// position of an entry is the card number passed to every card call.
#pragma once

#include <string>
#include <vector>

namespace brenlow {

// What a card whose query fails is listed as.
enum class CardQueryFailure {
    // "[i] Error <errno> Querying Card" (measurement tool)
    ErrorCode,
    // "[i] ???" (motor-control tool)
    Unknown,
};

// Queries every card the driver knows, in card number order. Entries are
// 8-bit text as the driver gave the names; a failing card still gets its
// entry so positions and card numbers stay equal.
std::vector<std::string> cardListEntries(CardQueryFailure failure);

} // namespace brenlow
