// The text interface of an accessible object whose text is read but never
// edited, selected or given a caret: a combo box's current entry, a plot's
// readings. The text is asked for afresh on every call, so that assistive
// technology never reads a stale copy.
#pragma once

#include <QAccessible>

namespace brenlow {

class ReadOnlyAccessibleText : public QAccessibleTextInterface {
public:
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;

    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    // The characters from `startOffset` up to `endOffset`; an end past the
    // text or negative is the end of the text.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;

    // The text is not laid out where it could be pointed at.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    // One run without attributes over the whole text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    virtual QString readOnlyText() const = 0;
};

} // namespace brenlow
