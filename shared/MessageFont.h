#pragma once

class QFont;

// Replaces the face and size of font with the desktop's message-box font,
// sized by ChooseWindowFont; the font ends up with a pixel size.
void ApplyMessageFont(QFont& font);
