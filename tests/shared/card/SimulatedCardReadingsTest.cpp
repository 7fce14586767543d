// What a new user sees on the simulated driver's first card: the readings of
// all 24 lines, through the real libkestly.so.1 (a private card, so another
// tool's writes cannot show here). Between them the lines show every unit
// and branch of the readings.
#include "card/ReadingTexts.h"

#include "card/CardRegisters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace brenlow;

// The four texts expected for one line. Duty is the high share of the period, so 70.00% goes with
// the longer high pulse.
struct LineReading {
    const char* duty;
    const char* frequency;
    const char* low;
    const char* high;
};

// Pulse texts step down to multiples of 8µs: at 10 KHz and 70% the pulses last 30µs and 70µs and
// show as 24µs and 64µs, and those under 8µs show as 0µs. They also stop at 524ms, so the 1 Hz
// line shows that instead of about 750ms low. 1000 Hz next to 1 KHz is a frequency just under 1000
// that rounds up within its unit.
constexpr LineReading kCard0[brenlow::kLineCount] = {
    {"50.00%", "62.5 MHz", "0µs", "0µs"},
    {"66.67%", "41.667 MHz", "0µs", "0µs"},
    {"30.00%", "12.5 MHz", "0µs", "0µs"},
    {"50.00%", "7.812 MHz", "0µs", "0µs"},
    {"3.13%", "3.906 MHz", "0µs", "0µs"},
    {"20.00%", "1 MHz", "0µs", "0µs"},
    {"33.33%", "992.063 KHz", "0µs", "0µs"},
    {"25.00%", "976.562 KHz", "0µs", "0µs"},
    {"50.00%", "500 KHz", "0µs", "0µs"},
    {"10.00%", "100 KHz", "8µs", "0µs"},
    {"70.00%", "10 KHz", "24µs", "64µs"},
    {"100.00%", "3.125 KHz", "0µs", "312µs"},
    {"24.69%", "2.5 KHz", "296µs", "96µs"},
    {"0.00%", "1.907 KHz", "520µs", "0µs"},
    {"40.00%", "1.25 KHz", "480µs", "320µs"},
    {"75.00%", "1 KHz", "248µs", "744µs"},
    {"50.00%", "1000 Hz", "496µs", "496µs"},
    {"50.20%", "498 Hz", "1000µs", "1ms"},
    {"53.00%", "312 Hz", "2ms", "2ms"},
    {"10.00%", "50 Hz", "18ms", "2ms"},
    {"25.00%", "1 Hz", "524ms", "250ms"},
    {"50.00%", "0 Hz", "524ms", "524ms"},
    {"- -", "- -", "0µs", "0µs"},
    {"100.00%", "- -", "0µs", "0µs"},
};

// The unit (or "- -") a reading ends in.
std::string unitOf(const std::string& text) {
    // The leading blank keeps the Hz entry from matching MHz or KHz. A text without a known unit,
    // such as - -, is returned whole.
    for (const char* unit : {" MHz", " KHz", " Hz", "µs", "ms", "%"}) {
        const std::string u = unit;
        if (text.size() >= u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
            return u;
        }
    }
    return text;
}

TEST(SimulatedCardReadings, FirstCardShowsTheDocumentedLines) {
    constexpr int32_t card = 0;
    for (int n = 0; n < brenlow::kLineCount; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const LineReading& expected = kCard0[n];
        const LineReadingTexts texts = lineReadingTexts(readLineCounts(card, n), ".");
        EXPECT_EQ(texts.dutyCycle, expected.duty);
        EXPECT_EQ(texts.frequency, expected.frequency);
        EXPECT_EQ(texts.lowPulse, expected.low);
        EXPECT_EQ(texts.highPulse, expected.high);
    }
}

// Looks only at the expected table and reads no card, so it fails if an edit to the table drops a
// unit or the no-signal case.
TEST(SimulatedCardReadings, LinesCoverEveryUnitAndNoSignal) {
    std::set<std::string> frequencyUnits;
    std::set<std::string> durationUnits;
    std::set<std::string> dutyUnits;
    for (const LineReading& line : kCard0) {
        frequencyUnits.insert(unitOf(line.frequency));
        durationUnits.insert(unitOf(line.low));
        durationUnits.insert(unitOf(line.high));
        dutyUnits.insert(unitOf(line.duty));
    }
    EXPECT_EQ(frequencyUnits, (std::set<std::string>{" MHz", " KHz", " Hz", "- -"}));
    EXPECT_EQ(durationUnits, (std::set<std::string>{"µs", "ms"}));
    EXPECT_EQ(dutyUnits, (std::set<std::string>{"%", "- -"}));
}

TEST(SimulatedCardReadings, SecondCardShowsTheLinesMovedByOne) {
    // Line n here equals line n + 1 of the first card, so the loop ends one line early; the last
    // line has no successor in the table.
    for (int n = 0; n + 1 < brenlow::kLineCount; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        EXPECT_EQ(lineReadingTexts(readLineCounts(1, n), ".").frequency, kCard0[n + 1].frequency);
    }
}

} // namespace
