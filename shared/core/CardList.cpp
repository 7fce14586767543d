#include "CardList.h"

#include "TextFormat.h"
#include "kestly.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace brenlow {

namespace {

// Name buffer handed to the driver; a name is at most 255 bytes and its zero.
constexpr uint32_t kNameCapacity = 256;

std::string CardEntry(int32_t card, CardQueryFailure failure) {
    std::array<char, kNameCapacity> name{};
    uint32_t nameSize = kNameCapacity;
    uint32_t ident = 0;
    const std::string prefix = "[" + decimalText(card) + "] ";

    if (QueryCardInfo(card, &ident, nullptr, &nameSize, name.data()) == 0) {
        // errno first: building the text below may allocate and change it.
        const int error = errno;
        if (failure == CardQueryFailure::ErrorCode) {
            return prefix + "Error " + std::to_string(static_cast<uint32_t>(error)) +
                   " Querying Card";
        }
        return prefix + "???";
    }

    // The reported size counts the terminating zero. A driver may report more
    // than it could write; the name never extends past the buffer, nor past
    // its first zero byte.
    size_t length = std::min(nameSize, kNameCapacity);
    if (length > 0) {
        --length;
    }
    const auto end =
        std::find(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), '\0');
    return prefix + std::string(name.begin(), end) + " [" + hexText(ident, 4) + "]";
}

} // namespace

std::vector<std::string> cardListEntries(CardQueryFailure failure) {
    std::vector<std::string> entries;
    const int32_t count = GetNumCards();
    for (int32_t card = 0; card < count; ++card) {
        entries.push_back(CardEntry(card, failure));
    }
    return entries;
}

} // namespace brenlow
