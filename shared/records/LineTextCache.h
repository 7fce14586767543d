// Each line's last counts and the texts made of them, for writing samples:
// most lines are steady, so most samples make no text. The texts take "."
// whatever the desktop's separator, so that one loader reads what brenlow
// and Vantrel write.
#pragma once

#include "card/CardRegisters.h"
#include "card/LineCounts.h"
#include "card/ReadingTexts.h"

#include <array>
#include <optional>

namespace brenlow {

class LineTextCache {
public:
    // The texts of `counts`, read on line `line` (0-23): made anew only when
    // they differ from the line's last counts.
    const LineReadingTexts& texts(int line, const LineCounts& counts);

private:
    struct Line {
        std::optional<LineCounts> counts;
        LineReadingTexts texts;
    };
    std::array<Line, kLineCount> lines{};
};

} // namespace brenlow
