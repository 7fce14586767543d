/*
 * Makes a client's bytes printable and short enough to quote in one log line.
 */
#include "server/LoggableText.h"

#include <cstddef>

namespace brenlow::server {

namespace {

constexpr std::size_t kLoggedLength = 80;

} // namespace

std::string loggableText(std::string_view text) {
    std::string shown;
    for (const char c : text.substr(0, kLoggedLength)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte > 0x7E ? '?' : c;
    }
    // Exactly 80 bytes are shown whole; 81 give the first 80 and the dots.
    if (text.size() > kLoggedLength) {
        shown += "...";
    }
    return shown;
}

} // namespace brenlow::server
