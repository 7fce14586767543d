// Card names are 8-bit text from the driver. brenlow reads them as UTF-8 (the
// system's 8-bit encoding on Debian, as the measurement tool's card list does)
// and replaces what is not, so that its output is valid UTF-8 whatever bytes
// the driver hands back.
#pragma once

#include <string>
#include <string_view>

namespace brenlow::cli {

// bytes with every byte that does not belong to a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, code points above
// U+10FFFF, cut sequences) replaced by U+FFFD, one per byte.
std::string validUtf8(std::string_view bytes);

// validUtf8, with control characters (U+0000-U+001F, U+007F) also replaced,
// for a line of text on a terminal: a name can neither break the line nor
// send escape sequences.
std::string printableText(std::string_view bytes);

} // namespace brenlow::cli
