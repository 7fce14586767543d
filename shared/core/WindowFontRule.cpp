#include "core/WindowFontRule.h"

#include "core/TextFormat.h"

#include <cstdlib>

namespace brenlow {

namespace {

// A face name is kept to 32 characters and ends at its first zero byte, as
// font face fields do; counted in UTF-8 code points so no character is split.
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

WindowFontChoice chooseWindowFont(const std::optional<MessageFont>& messageFont, int currentSize) {
    if (!messageFont) {
        return WindowFontChoice{"Tahoma", std::abs(currentSize)};
    }
    return WindowFontChoice{FaceName(messageFont->face),
                            static_cast<int>(roundHalfEven(messageFont->height * -0.75))};
}

} // namespace brenlow
