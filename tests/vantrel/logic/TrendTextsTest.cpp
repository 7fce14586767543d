#include "vantrel/logic/TrendTexts.h"

#include "support/LocalZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using brenlow::LineCounts;
using std::chrono::milliseconds;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

TEST(TrendReadoutText, TimeAndValuesAsThePanelShowsThem) {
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
    LocalZone localZone;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        localZone.use(row.zone);
        EXPECT_EQ(vantrel::trendReadoutText(row.time, row.counts, row.separator), row.text);
    }
}

TEST(ClockTimeLabels, OfEachSpanInTheLocalZone) {
    struct Row {
        const char* name;
        const char* zone;
        milliseconds span;
        int count;
        std::vector<std::string> labels;
    };
    LocalZone localZone;
    const auto newest = kNoon + milliseconds(7400);
    const Row rows[] = {
        {"one minute, with seconds",
         "UTC",
         std::chrono::minutes(1),
         5,
         {"11:59:07", "11:59:22", "11:59:37", "11:59:52", "12:00:07"}},
        {"ten minutes",
         "UTC",
         std::chrono::minutes(10),
         6,
         {"11:50", "11:52", "11:54", "11:56", "11:58", "12:00"}},
        {"one hour",
         "UTC",
         std::chrono::hours(1),
         5,
         {"11:00", "11:15", "11:30", "11:45", "12:00"}},
        {"another zone",
         "CET-1CEST,M3.5.0,M10.5.0/3",
         std::chrono::hours(1),
         5,
         {"13:00", "13:15", "13:30", "13:45", "14:00"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        localZone.use(row.zone);
        EXPECT_EQ(vantrel::clockTimeLabels(newest, row.span, row.count), row.labels);
    }
}

} // namespace
