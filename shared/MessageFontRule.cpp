#include "MessageFontRule.h"

#include "TextFormat.h"

#include <cstdlib>

namespace {

// The desktop's record holds the face in 32 characters and ends it at the
// first zero; counted here in UTF-8 code points so no character is split.
std::string FaceName(const std::string& face) {
    constexpr int kFaceCharacters = 32;
    std::string result;
    int characters = 0;
    for (const char c : face) {
        if (c == '\0') {
            break;
        }
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
        if (!continuation) {
            if (characters == kFaceCharacters) {
                break;
            }
            ++characters;
        }
        result.push_back(c);
    }
    return result;
}

} // namespace

WindowFontChoice ChooseWindowFont(const std::optional<MessageFont>& messageFont, int currentSize) {
    if (!messageFont) {
        return WindowFontChoice{"Tahoma", std::abs(currentSize)};
    }
    return WindowFontChoice{FaceName(messageFont->face),
                            static_cast<int>(RoundHalfEven(messageFont->height * -0.75))};
}
