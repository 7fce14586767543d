#include "records/LineTextCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brenlow::LineCounts;

const LineCounts kNothing{};
const LineCounts kHundredKilohertz{
    .period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1};
const LineCounts kThirdPeriod{
    .period = 3, .lowPulse = 1, .highPulse = 2, .dutyLow = 1, .dutyHigh = 2};

// Every line's texts follow its own counts: a line's first counts, though
// they are all 0, still make texts, a change on one line leaves the others'
// texts, and counts seen before on another line make the texts anew.
TEST(LineTextCache, EachLinesTextsFollowItsCounts) {
    const struct {
        int line;
        LineCounts counts;
        const char* frequency;
        const char* highPulse;
    } steps[] = {
        {0, kNothing, "- -", "0µs"},
        {23, kHundredKilohertz, "100 KHz", "5ms"},
        {0, kThirdPeriod, "41.667 MHz", "16µs"},
        {23, kHundredKilohertz, "100 KHz", "5ms"},
        {0, kThirdPeriod, "41.667 MHz", "16µs"},
        {23, kNothing, "- -", "0µs"},
        {0, kHundredKilohertz, "100 KHz", "5ms"},
    };
    brenlow::LineTextCache cache;
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const brenlow::LineReadingTexts& texts = cache.texts(steps[k].line, steps[k].counts);
        EXPECT_EQ(texts, brenlow::lineReadingTexts(steps[k].counts, "."));
        EXPECT_EQ(texts.frequency, steps[k].frequency);
        EXPECT_EQ(texts.highPulse, steps[k].highPulse);
    }
}

} // namespace
