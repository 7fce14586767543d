// Card names are 8-bit text from the driver. brenlow and its server read them
// as UTF-8 (the system's 8-bit encoding on Debian, as the measurement tool's
// card list does) and replace what is not, so that their output is valid UTF-8
// whatever bytes the driver hands back.
#pragma once

#include <string>
#include <string_view>

namespace brenlow {

// bytes with every byte that does not belong to a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, code points above
// U+10FFFF, cut sequences) replaced by U+FFFD, one per byte.
std::string validUtf8(std::string_view bytes);

// validUtf8, with control characters (C0 U+0000-U+001F, DEL U+007F, C1
// U+0080-U+009F) and the bidirectional formatting characters (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069) also replaced, for a line of text on a
// terminal: a card name or an argument echoed in a message can neither break
// the line, nor send escape sequences, nor reorder what the terminal shows.
// A lone C1 byte (0x9B, the one-byte CSI) is no UTF-8 and is replaced too.
std::string printableText(std::string_view bytes);

// A JSON text (valid UTF-8, as the JSON writer makes it) with every control
// and bidirectional formatting character above U+007E that printableText
// replaces written as a lower-case \u sequence. The JSON writer escapes only
// C0 (whose tab, CR and LF are also its whitespace between tokens), and a
// character above U+007E stands only inside a string, so the document reads
// back the same.
std::string jsonControlsEscaped(std::string_view json);

} // namespace brenlow
