// What a client sent, as a line of the server's log may show it.
#pragma once

#include <string>
#include <string_view>

namespace brenlow::server {

// Control and non-ASCII bytes as '?', cut after 80 characters and "...".
std::string loggableText(std::string_view text);

} // namespace brenlow::server
