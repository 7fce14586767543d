#include "vantrel/logic/TrendTexts.h"

#include "core/Version.h"
#include "support/LocalZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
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

TEST(TrendImageTexts, LineCardAndSpanForPeopleAndScripts) {
    struct Row {
        const char* name;
        int line;
        int32_t card;
        std::vector<std::pair<std::string, std::string>> texts;
    };
    const Row rows[] = {
        {"a card",
         20,
         0,
         {{"Title", "Bit 20 (Port C4) Trend, Card 0"},
          {"Description", "Frequency and duty cycle of line 20 (C4), card 0, from "
                          "2024-05-01T11:50:00.000Z to 2024-05-01T12:00:00.000Z"},
          {"Creation Time", "2024-05-01T12:00:00.000Z"},
          {"Software", std::string("Vantrel ") + brenlow::kVersion},
          {"Line", "20"},
          {"Card", "0"}}},
        {"no card selected",
         9,
         -1,
         {{"Title", "Bit 9 (Port B1) Trend, No Card"},
          {"Description", "Frequency and duty cycle of line 9 (B1), no card, from "
                          "2024-05-01T11:50:00.000Z to 2024-05-01T12:00:00.000Z"},
          {"Creation Time", "2024-05-01T12:00:00.000Z"},
          {"Software", std::string("Vantrel ") + brenlow::kVersion},
          {"Line", "9"},
          {"Card", "-1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            vantrel::trendImageTexts(row.line, row.card, kNoon - std::chrono::minutes(10), kNoon),
            row.texts);
    }
}

} // namespace
