// Scripted stand-in for the card driver library, linked into unit and widget
// tests in place of libkestly. Every call is recorded in order; reads, card
// queries and statuses answer what the test scripted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fake {

enum class Fn {
    GetNumCards,
    QueryCardInfo,
    RelChangeMapping,
    RelInPortB,
    RelInPort,
    RelInPortL,
    RelOutPortB,
    RelOutPort,
    RelOutPortL,
};

const char* FnName(Fn fn);

// One recorded call. For RelChangeMapping value is the space selector
// (1 = I/O); for QueryCardInfo value is the capacity passed in; for reads it
// is 0. result is what the fake returned (widened to 32 bits).
struct Call {
    Fn fn;
    int32_t card = 0;
    uint32_t offset = 0;
    uint32_t value = 0;
    uint32_t result = 0;

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& call);

// What QueryCardInfo answers for one card.
struct CardInfo {
    bool ok = true;
    uint32_t ident = 0;
    // Bytes copied into the caller's buffer (no terminating zero is added).
    std::string nameBytes;
    // The size reported back; by default nameBytes.size() + 1.
    std::optional<uint32_t> reportedSize;
    // errno set on failure.
    int error = 0;
};

// The script. Call Reset() before each test.
struct Script {
    // What GetNumCards answers; below 0, a failed count, with countError as
    // errno when it is not 0.
    int32_t numCards = 0;
    int countError = 0;
    std::map<int32_t, CardInfo> cards;
    // Read answers by offset, for every card; offsets not listed read 0.
    std::map<uint32_t, uint32_t> reads;
    // Status of RelChangeMapping, by space (false = memory, true = I/O).
    std::map<bool, uint16_t> mappingStatus;
    // Status of writes by offset; offsets not listed answer writeStatus.
    std::map<uint32_t, uint16_t> writeStatusAt;
    uint16_t writeStatus = 0;
    // When set, decides the result of every call but GetNumCards and
    // QueryCardInfo, overriding the tables above.
    std::function<uint32_t(const Call&)> answer;
};

Script& script();
std::vector<Call>& calls();
void Reset();

} // namespace fake
