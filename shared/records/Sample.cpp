/*
 * Builds a sample from one reading, its numbers derived by lineValues() from the same counts; time
 * and secondsSinceStart keep their defaults here.
 */
#include "records/Sample.h"

namespace brenlow {

Sample makeSample(int32_t card, int line, const LineCounts& counts, const LineReadingTexts& texts) {
    Sample sample;
    sample.card = card;
    sample.line = line;
    sample.counts = counts;
    sample.texts = texts;
    const LineValues values = lineValues(counts);
    sample.dutyPercent = values.dutyPercent;
    sample.frequencyHz = values.frequencyHz;
    sample.lowSeconds = values.lowSeconds;
    sample.highSeconds = values.highSeconds;
    return sample;
}

} // namespace brenlow
