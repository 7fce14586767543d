#include "card/CardList.h"

#include "core/TextFormat.h"
#include "kestly/kestly.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace brenlow {

namespace {

// Name buffer handed to the driver; a name is at most 255 bytes and its zero.
constexpr uint32_t kNameCapacity = 256;

} // namespace

CardCount cardCount() {
    CardCount count;
    // A driver that fails without setting errno must not show an older one.
    errno = 0;
    count.reported = GetNumCards();
    if (count.failed()) {
        count.error = errno;
    }
    count.used = std::clamp(count.reported, 0, kMaxCards);
    return count;
}

std::string cardCountWarning(const CardCount& count) {
    if (count.reported <= kMaxCards) {
        return {};
    }
    return "the driver reports " + std::to_string(count.reported) + " cards; only the first " +
           std::to_string(kMaxCards) + " are used (a PC holds a handful of cards)";
}

std::string cardCountFailure(const CardCount& count) {
    if (!count.failed()) {
        return {};
    }
    const std::string failure = "the driver could not count the cards";
    if (count.error == 0) {
        return failure + " (it answered " + std::to_string(count.reported) + " and gave no reason)";
    }
    return failure + ": " + std::generic_category().message(count.error);
}

CardQuery queryCard(int32_t card) {
    std::array<char, kNameCapacity> name{};
    uint32_t nameSize = kNameCapacity;
    CardQuery query;
    query.card = card;
    if (QueryCardInfo(card, &query.ident, nullptr, &nameSize, name.data()) == 0) {
        // errno first: anything below may allocate and change it.
        query.error = errno;
        query.ident = 0;
        return query;
    }
    query.ok = true;
    // The reported size counts the terminating zero. A driver may report more
    // than it could write; the name never extends past the buffer, nor past
    // its first zero byte.
    size_t length = std::min(nameSize, kNameCapacity);
    if (length > 0) {
        --length;
    }
    const auto end =
        std::find(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), '\0');
    query.name.assign(name.begin(), end);
    return query;
}

std::string cardListEntry(const CardQuery& query, CardQueryFailure failure) {
    const std::string prefix = "[" + decimalText(query.card) + "] ";
    if (query.ok) {
        return prefix + query.name + " [" + hexText(query.ident, 4) + "]";
    }
    if (failure == CardQueryFailure::ErrorCode) {
        return prefix + queryFailureText(query.error);
    }
    return prefix + "???";
}

std::string queryFailureText(int error) {
    return "Error " + std::to_string(static_cast<uint32_t>(error)) + " Querying Card";
}

CardList cardList(CardQueryFailure failure) {
    CardList list;
    list.count = cardCount();
    for (const std::string& line : {cardCountWarning(list.count), cardCountFailure(list.count)}) {
        if (!line.empty()) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    for (int32_t card = 0; card < list.count.used; ++card) {
        list.entries.push_back(cardListEntry(queryCard(card), failure));
    }
    return list;
}

} // namespace brenlow
