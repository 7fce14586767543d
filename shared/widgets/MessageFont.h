#pragma once

class QFont;

namespace brenlow {

// Replaces the face and size of font with the desktop's message-box font,
// sized by chooseWindowFont; the font ends up with a pixel size.
void applyMessageFont(QFont& font);

} // namespace brenlow
