// A limits file: the limits of a bench in one plain text file, which brenlow
// checks (`brenlow check`, `brenlow measure --expect-file`) and Vantrel shows
// live. One rule a line (LimitRule's syntax, as --expect takes it); a '#'
// starts a comment that runs to the end of its line, on a line of its own or
// after a rule (no rule holds a '#'); spaces and tabs around a rule, blank
// lines and CRLF line ends are allowed. For example:
//
//     # Pulse output on C4 & C5: 100 kHz, half high.
//     C4:freq=100kHz±1%    # 1250 ticks
//     C4:duty=50%±0.5
#pragma once

#include "card/LimitRule.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow {

// Bounds on what a limits file may hold: far past a bench's rules, and small
// enough that a file named by mistake (a recording, a binary) is refused at
// once rather than read whole.
inline constexpr std::size_t kMaxLimitsFileBytes = 1 << 20;
inline constexpr std::size_t kMaxLimitsLineBytes = 1024;
// Errors kept before the file is read no further, as a compiler stops.
inline constexpr std::size_t kMaxLimitsErrors = 20;

// A rule and the line of the file it stands on, counted from 1.
struct FileLimit {
    int fileLine = 0;
    LimitRule rule;
};

// What is wrong with a limits file: on line fileLine, or with the file as a
// whole when fileLine is 0. The message is printable text (printableText),
// whatever bytes the file holds.
struct LimitsFileError {
    int fileLine = 0;
    std::string message;

    bool operator==(const LimitsFileError&) const = default;
};

// A limits file as read: its rules in file order, or what is wrong with it.
// A file with errors gives no rules, so that none is checked in part.
struct LimitsFile {
    std::vector<FileLimit> limits;
    std::vector<LimitsFileError> errors;

    bool ok() const { return errors.empty(); }
};

// The rules of a limits file's text. A file without a rule is an error: a
// check with nothing to check passes whatever the card does.
LimitsFile parseLimits(std::string_view text);

// Reads and parses the file at `path`, refusing one larger than
// kMaxLimitsFileBytes; a file that cannot be read is an error of the file as
// a whole, with the system's reason.
LimitsFile readLimitsFile(const std::string& path);

// Reads and parses an open file from where it stands, as readLimitsFile
// does; the descriptor stays open.
LimitsFile readLimitsFile(int descriptor);

// "FILE:LINE", or "FILE" for line 0: the file's name as given, made
// printable.
std::string limitsFilePlace(std::string_view fileName, int fileLine);

// "FILE:LINE: message", or "FILE: message" for the file as a whole.
std::string limitsErrorText(std::string_view fileName, const LimitsFileError& error);

} // namespace brenlow
