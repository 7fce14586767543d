// How the window font is derived from the desktop's message font.
#pragma once

#include <optional>
#include <string>

namespace brenlow {

struct MessageFont {
    std::string face;
    // Character height in pixels, negative as the desktop reports it.
    int height = 0;
};

struct WindowFontChoice {
    std::string face;
    // Size at 72 pixels per inch, which makes it the character height in pixels.
    int size = 0;
};

// Size is three quarters of the message font's pixel height, halves to even
// (-12 gives 9, -10 gives 8). Without a message font the window keeps its
// current size (absolute value) in "Tahoma".
WindowFontChoice chooseWindowFont(const std::optional<MessageFont>& messageFont, int currentSize);

} // namespace brenlow
