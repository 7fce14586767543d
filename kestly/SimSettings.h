// Settings of the simulated driver, taken from environment variables once, at
// the first driver call. The README lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SimSettings {
    int32_t cards = 2;                // KESTLY_SIM_CARDS, 0 .. kMaxCards
    std::optional<int32_t> failQuery; // KESTLY_SIM_FAIL_QUERY: its QueryCardInfo fails (EIO)
    uint16_t writeStatus = 0;         // KESTLY_SIM_WRITE_STATUS: non-zero = writes not stored
    uint16_t mappingStatus = 0;       // KESTLY_SIM_MAPPING_STATUS: non-zero = space not changed
    bool privateCards = false;        // KESTLY_SIM_PRIVATE=1: cards of this process only
};

// How a message shows a value from the environment: control characters,
// backslashes and bytes outside ASCII escaped (\n, \t, \r, \\, \x1B, ...), so
// that a value can neither forge another line nor drive the terminal, and
// cut after its first kEchoLength characters with "…".
inline constexpr std::size_t kEchoLength = 64;
std::string Echo(std::string_view value);

// Whether text holds a control character: C0, DEL, or C1 in UTF-8.
bool HasControlCharacters(std::string_view text);

// A decimal number, or "0x" / "0X" followed by hexadecimal digits, whose value
// fits 32 bits. No sign, no spaces; anything else gives nothing.
std::optional<uint32_t> ParseNumber(std::string_view text);

// The value of an environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// Reads every setting through lookup. A setting that is unset or empty keeps
// its default; a malformed one keeps its default and appends to warnings one
// line such as
//   kestly-sim: ignoring KESTLY_SIM_CARDS='abc': not a number from 0 to 16
SimSettings ReadSettings(const EnvLookup& lookup, std::vector<std::string>& warnings);

} // namespace sim
