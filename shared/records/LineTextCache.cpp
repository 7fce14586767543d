/*
 * Makes a line's texts anew only when its counts change; an empty slot equals no reading, so the
 * first call fills it.
 */
#include "records/LineTextCache.h"

#include <cstddef>

namespace brenlow {

const LineReadingTexts& LineTextCache::texts(int line, const LineCounts& counts) {
    Line& last = lines[static_cast<std::size_t>(line)];
    if (counts != last.counts) {
        last.counts = counts;
        last.texts = lineReadingTexts(counts, ".");
    }
    return last.texts;
}

} // namespace brenlow
