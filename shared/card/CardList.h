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

// The most cards believed of a driver. A PC holds a handful of cards; a
// driver that reports more (2^31 - 1, say) is cut to this, so that no list
// grows with a number the driver made up.
inline constexpr int32_t kMaxCards = 64;

// The driver's card count (one GetNumCards call) as reported, and as used:
// from 0 to kMaxCards. A count below 0 is the driver failing to count its
// cards, with errno telling why; no card is used then.
struct CardCount {
    int32_t reported = 0;
    int32_t used = 0;
    // errno of a failed count; 0 when the driver set none.
    int error = 0;

    bool failed() const { return reported < 0; }
};

CardCount cardCount();

// For a count that was cut: "the driver reports 2147483647 cards; only the
// first 64 are used (a PC holds a handful of cards)". Empty otherwise.
std::string cardCountWarning(const CardCount& count);

// For a failed count, with errno's text: "the driver could not count the
// cards: Input/output error", or "the driver could not count the cards (it
// answered -7 and gave no reason)" when it set no errno. Empty otherwise.
std::string cardCountFailure(const CardCount& count);

// Queries one card (one QueryCardInfo call).
CardQuery queryCard(int32_t card);

// "[i] name [ident]" for a card that answered, else the failure entry.
std::string cardListEntry(const CardQuery& query, CardQueryFailure failure);

// "Error <errno> Querying Card", errno in unsigned decimal.
std::string queryFailureText(int error);

// The card list: the count it was made from, and one entry per card used.
struct CardList {
    CardCount count;
    std::vector<std::string> entries;
};

// Queries every card the driver knows, at most kMaxCards, in card number
// order. Entries are 8-bit text as the driver gave the names; a failing card
// still gets its entry so positions and card numbers stay equal. A count that
// was cut or failed is said on stderr, the tools' log, in one line.
CardList cardList(CardQueryFailure failure);

} // namespace brenlow
