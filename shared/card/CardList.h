// Entries of the card drop-down list, one per card number, so that the list
// position of an entry is the card number passed to every card call.
#pragma once

#include <cstdint>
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

// One card's answer to the driver's card query.
struct CardQuery {
    int32_t card = 0;
    bool ok = false;
    uint32_t ident = 0;
    // 8-bit text as the driver gave it, at most 255 bytes, no zero byte.
    std::string name;
    // errno of the failed query.
    int error = 0;
};

// Queries one card (one QueryCardInfo call).
CardQuery queryCard(int32_t card);

// "[i] name [ident]" for a card that answered, else the failure entry.
std::string cardListEntry(const CardQuery& query, CardQueryFailure failure);

// "Error <errno> Querying Card", errno in unsigned decimal.
std::string queryFailureText(int error);

// Queries every card the driver knows, in card number order. Entries are
// 8-bit text as the driver gave the names; a failing card still gets its
// entry so positions and card numbers stay equal.
std::vector<std::string> cardListEntries(CardQueryFailure failure);

} // namespace brenlow
