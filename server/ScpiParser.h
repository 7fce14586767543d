// The syntax of SCPI program messages (IEEE 488.2 and SCPI-99): a line split
// into its commands, a command into header and parameters, and the
// parameter types the instrument takes besides numbers and booleans
// (NumericParameter.h). Pure functions of text.
#pragma once

#include "server/ErrorQueue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brenlow::server {

// One command of a program message: "MEAS:FREQ? (@20,21)".
struct ProgramUnit {
    // The whole command as sent, for error details and the log.
    std::string_view text;
    // "*IDN?": a common command, whose one mnemonic is "IDN".
    bool common = false;
    // ":MEAS:FREQ?": starts at the root, not at the path of the command
    // before it in the message.
    bool absolute = false;
    std::vector<std::string_view> mnemonics;
    bool query = false;
    // Each trimmed of white space; a channel list is one parameter.
    std::vector<std::string_view> parameters;
};

// Splits a program message (a line without its LF) at the semicolons that
// stand outside quoted strings and parentheses. Units of white space only
// come back as they are.
std::vector<std::string_view> splitProgramMessage(std::string_view line);

// True for IEEE 488.2 white space: every control character but LF, and space.
bool isWhiteSpace(char c);
bool isBlank(std::string_view text);

// Parses one unit of splitProgramMessage; a -102 error when it is not a
// header followed by white space and comma-separated parameters.
std::variant<ProgramUnit, ScpiError> parseProgramUnit(std::string_view text);

// An integer: decimal with an optional sign, or #H (hex), #Q (octal) or #B
// (binary) digits. A -102 error when it is none of these, or wider than 48
// bits, which holds every register value and offset with room to spare.
std::variant<int64_t, ScpiError> parseIntegerParameter(std::string_view text);

// String program data: text in double or single quotes, a doubled quote
// inside standing for the quote itself ("a""b" is a"b). -104 for data that
// is no string, -151 for a string with text after its closing quote.
std::variant<std::string, ScpiError> parseStringParameter(std::string_view text);

// Most lines one channel list may name: every line ten times over.
inline constexpr std::size_t kMaxChannels = 240;

// A channel list of an instrument's lines 0 to lineCount - 1: "(@20)",
// "(@20,21)", "(@0:23)" and mixtures ("(@0:3,20)"); a descending range counts
// down. The lines in the order asked. -102 for a malformed list, -222 for a
// line outside the instrument's or a list longer than kMaxChannels.
std::variant<std::vector<int>, ScpiError> parseChannelList(std::string_view text, int lineCount);

// Whether `mnemonic` (any case) is the short or the long form of `keyword`,
// written with its short form in capitals: "MEAS" and "measure" are forms of
// "MEASure", "MEASU" is neither.
bool matchesKeyword(std::string_view keyword, std::string_view mnemonic);

} // namespace brenlow::server
