// Settings of the simulated driver, taken from environment variables once, at
// the first driver call. kestly/README.md lists them.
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
    bool failCount = false;           // KESTLY_SIM_FAIL_COUNT=1: GetNumCards fails (-1, EIO)
};

// How a message shows a value from the environment: control characters,
// backslashes and every byte outside ASCII escaped (\n, \t, \r, \\, \x1B,
// \x9B, ...), so that neither a C1 control, as a byte or in UTF-8, nor a
// bidirectional override such as U+202E (\xE2\x80\xAE) gets through: a value
// can neither forge another line nor drive or reorder the terminal. Cut after
// its first kEchoLength bytes with "…".
inline constexpr std::size_t kEchoLength = 64;
std::string echo(std::string_view value);

// Whether a code point drives a terminal or reorders what it shows: C0 and C1
// controls, DEL, and the bidirectional formatting characters (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
bool isTerminalControl(char32_t codePoint);

// Whether text holds such a code point, in UTF-8 or as a lone byte (a byte
// that starts no well-formed UTF-8 sequence counts as the code point of its
// value: 0x9B is the one-byte CSI).
bool hasControlCharacters(std::string_view text);

// A decimal number, or "0x" / "0X" followed by hexadecimal digits, whose value
// fits 32 bits. No sign, no spaces; anything else gives nothing.
std::optional<uint32_t> parseNumber(std::string_view text);

// The value of an environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// Reads every setting through lookup. A setting that is unset or empty keeps
// its default; a malformed one keeps its default and appends to warnings one
// line such as
//   kestly-sim: ignoring KESTLY_SIM_CARDS='abc': not a number from 0 to 16
SimSettings readSettings(const EnvLookup& lookup, std::vector<std::string>& warnings);

} // namespace sim
