/*
 * Answers assistive technology's text queries from readOnlyText() alone; requests to select, move
 * the caret or scroll do nothing, and their getters give fixed empty answers.
 */
#include "widgets/ReadOnlyAccessibleText.h"

#include <QRect>

#include <algorithm>

namespace brenlow {

void ReadOnlyAccessibleText::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int ReadOnlyAccessibleText::selectionCount() const {
    return 0;
}

void ReadOnlyAccessibleText::addSelection(int, int) {}

void ReadOnlyAccessibleText::removeSelection(int) {}

void ReadOnlyAccessibleText::setSelection(int, int, int) {}

int ReadOnlyAccessibleText::cursorPosition() const {
    return 0;
}

void ReadOnlyAccessibleText::setCursorPosition(int) {}

QString ReadOnlyAccessibleText::text(int startOffset, int endOffset) const {
    const QString whole = readOnlyText();
    const auto size = static_cast<int>(whole.size());
    const int end = endOffset < 0 ? size : std::min(endOffset, size);
    // The upper bound is the clamped end, not the text's size, so the length passed to mid() is
    // never negative. On ten characters, text(8, 5) gives end 5, start 5 and an empty string;
    // text(-3, -1) gives the whole text.
    const int start = std::clamp(startOffset, 0, end);
    return whole.mid(start, end - start);
}

int ReadOnlyAccessibleText::characterCount() const {
    return static_cast<int>(readOnlyText().size());
}

QRect ReadOnlyAccessibleText::characterRect(int) const {
    return {};
}

int ReadOnlyAccessibleText::offsetAtPoint(const QPoint&) const {
    return -1;
}

void ReadOnlyAccessibleText::scrollToSubstring(int, int) {}

QString ReadOnlyAccessibleText::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace brenlow
