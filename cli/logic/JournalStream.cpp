/*
 * Splits the variable's text at its first colon and compares both numbers with the device and
 * inode that fstat reports for the descriptor. Text that does not parse and a failing fstat both
 * give false.
 */
#include "cli/logic/JournalStream.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace brenlow::cli {

namespace {

// from_chars stops at the first character that is not a digit, so next must have reached the end:
// "12x" is refused, and so is a number too large for uintmax_t.
bool wholeNumber(std::string_view text, uintmax_t& value) {
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && next == text.data() + text.size();
}

} // namespace

bool isJournalStream(int fd, const char* journalStream) {
    if (journalStream == nullptr) {
        return false;
    }
    const std::string_view text(journalStream);
    const std::size_t colon = text.find(':');
    uintmax_t device = 0;
    uintmax_t inode = 0;
    if (colon == std::string_view::npos || !wholeNumber(text.substr(0, colon), device) ||
        !wholeNumber(text.substr(colon + 1), inode)) {
        return false;
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<uintmax_t>(st.st_dev) == device &&
           static_cast<uintmax_t>(st.st_ino) == inode;
}

} // namespace brenlow::cli
