#include "vantrel/logic/TrendDescription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using std::chrono::milliseconds;
using vantrel::SpanStatistics;
using vantrel::TrendQuantity;

TEST(TrendPlotName, TellsQuantityLineAndSpan) {
    struct Row {
        const char* name;
        TrendQuantity quantity;
        int line;
        milliseconds span;
        const char* text;
    };
    const Row rows[] = {
        {"frequency, an hour", TrendQuantity::Frequency, 20, std::chrono::hours(1),
         "Frequency of line 20, last hour"},
        {"duty cycle, ten minutes", TrendQuantity::DutyCycle, 3, std::chrono::minutes(10),
         "Duty Cycle of line 3, last 10 minutes"},
        {"one minute", TrendQuantity::Frequency, 0, std::chrono::minutes(1),
         "Frequency of line 0, last minute"},
        {"hours", TrendQuantity::Frequency, 23, std::chrono::hours(2),
         "Frequency of line 23, last 2 hours"},
        {"seconds that are no whole minute", TrendQuantity::Frequency, 1, milliseconds(90000),
         "Frequency of line 1, last 90 seconds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vantrel::trendPlotName(row.quantity, row.line, row.span), row.text);
    }
}

TEST(TrendReadingText, NowAndTheSpansMinimumMaximumAndMean) {
    struct Row {
        const char* name;
        SpanStatistics statistics;
        TrendQuantity quantity;
        const char* separator;
        const char* text;
    };
    const Row rows[] = {
        {"frequencies in the panels' units",
         {100000.0, 1.0, 100000.0, 50500.0, 99999.0},
         TrendQuantity::Frequency,
         ".",
         "Now 100 KHz, min 1 Hz, max 100 KHz, mean 50.5 KHz"},
        {"duty cycles with a comma",
         {50.0, 25.0, 75.5, 50.25, 25.0},
         TrendQuantity::DutyCycle,
         ",",
         "Now 50,00%, min 25,00%, max 75,50%, mean 50,25%"},
        {"no reading at the newest tick",
         {std::nullopt, 10.0, 20.0, 15.0, 10.0},
         TrendQuantity::DutyCycle,
         ".",
         "Now no reading, min 10.00%, max 20.00%, mean 15.00%"},
        {"no reading in the span", {}, TrendQuantity::Frequency, ".", "No readings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vantrel::trendReadingText(row.statistics, row.quantity, row.separator), row.text);
    }
}

} // namespace
