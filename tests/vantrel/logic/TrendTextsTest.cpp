#include "vantrel/logic/TrendTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <time.h>

namespace {

using brenlow::LineCounts;
using std::chrono::milliseconds;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

class TrendReadoutText : public testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        savedZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
    }
    void TearDown() override {
        if (savedZone) {
            setenv("TZ", savedZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    std::optional<std::string> savedZone;
};

TEST_F(TrendReadoutText, TimeAndValuesAsThePanelShowsThem) {
    struct Row {
        const char* name;
        const char* zone;
        std::chrono::system_clock::time_point time;
        std::optional<LineCounts> counts;
        const char* separator;
        const char* text;
    };
    const Row rows[] = {
        {"on a sample", "UTC", kNoon - milliseconds(49000), LineCounts{125, 10, 200, 1, 1}, ".",
         "11:59:11\nFrequency: 1 MHz\nDuty Cycle: 50.00%"},
        {"in a gap", "UTC", kNoon - milliseconds(29000), std::nullopt, ".",
         "11:59:31\nFrequency: - -\nDuty Cycle: - -"},
        {"no signal", "UTC", kNoon - milliseconds(4000), LineCounts{0, 10, 200, 0, 0}, ".",
         "11:59:56\nFrequency: - -\nDuty Cycle: - -"},
        {"comma as decimal separator", "UTC", kNoon, LineCounts{3, 10, 200, 1, 2}, ",",
         "12:00:00\nFrequency: 41,667 MHz\nDuty Cycle: 66,67%"},
        {"a part second shows its whole second", "UTC", kNoon + milliseconds(999),
         LineCounts{1250, 10, 200, 1, 3}, ".", "12:00:00\nFrequency: 100 KHz\nDuty Cycle: 75.00%"},
        {"the local zone", "CET-1CEST,M3.5.0,M10.5.0/3", kNoon + milliseconds(9000),
         LineCounts{125, 10, 200, 1, 1}, ".", "14:00:09\nFrequency: 1 MHz\nDuty Cycle: 50.00%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("TZ", row.zone, 1);
        tzset();
        EXPECT_EQ(vantrel::trendReadoutText(row.time, row.counts, row.separator), row.text);
    }
}

} // namespace
