// What a new user sees on the simulated driver's first card: the readings of
// all 24 lines, through the real libkestly.so.1 (a private card, so another
// tool's writes cannot show here). Between them the lines show every unit
// and branch of the readings.
#include "LineReadings.h"

#include "CardRegisters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace vantrel;

struct LineReading {
    const char* duty;
    const char* frequency;
    const char* low;
    const char* high;
};

constexpr LineReading kCard0[brenlow::kLineCount] = {
    {"100.00%", "125 MHz", "0µs", "8µs"},
    {"66.67%", "41.667 MHz", "8µs", "16µs"},
    {"30.00%", "12.5 MHz", "56µs", "24µs"},
    {"50.00%", "7.812 MHz", "64µs", "64µs"},
    {"3.13%", "3.906 MHz", "248µs", "8µs"},
    {"20.00%", "1 MHz", "800µs", "200µs"},
    {"33.33%", "992.063 KHz", "672µs", "336µs"},
    {"25.00%", "976.562 KHz", "768µs", "256µs"},
    {"50.00%", "500 KHz", "1000µs", "1000µs"},
    {"50.20%", "498.008 KHz", "1000µs", "1ms"},
    {"50.00%", "332.447 KHz", "2ms", "2ms"},
    {"10.00%", "100 KHz", "9ms", "1000µs"},
    {"70.00%", "10 KHz", "30ms", "70ms"},
    {"100.00%", "3.125 KHz", "8µs", "320ms"},
    {"24.69%", "2.5 KHz", "301ms", "99ms"},
    {"0.00%", "1.907 KHz", "524ms", "8µs"},
    {"75.00%", "1 KHz", "250ms", "524ms"},
    {"50.00%", "1000 Hz", "500ms", "500ms"},
    {"25.00%", "312 Hz", "524ms", "524ms"},
    {"10.00%", "50 Hz", "524ms", "524ms"},
    {"33.33%", "1 Hz", "524ms", "524ms"},
    {"50.00%", "0 Hz", "524ms", "524ms"},
    {"- -", "- -", "0µs", "0µs"},
    {"100.00%", "- -", "0µs", "0µs"},
};

// The unit (or "- -") a reading ends in.
std::string unitOf(const std::string& text) {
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
        EXPECT_EQ(readDutyCycle(card, n, "."), expected.duty);
        EXPECT_EQ(readFrequency(card, n, "."), expected.frequency);
        const PulseDurationTexts pulses = readPulseDurations(card, n);
        EXPECT_EQ(pulses.low, expected.low);
        EXPECT_EQ(pulses.high, expected.high);
    }
}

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
    for (int n = 0; n + 1 < brenlow::kLineCount; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        EXPECT_EQ(readFrequency(1, n, "."), kCard0[n + 1].frequency);
    }
}

} // namespace
