/*
 * Puts a trend plot into words: a name made of quantity, line and time span, and a summary of the
 * span's statistics. Each figure goes through statisticText with the caller's quantity and
 * separator, so the units follow the quantity. No state is kept.
 */
#include "vantrel/logic/TrendDescription.h"

#include "vantrel/logic/TrendTexts.h"

namespace vantrel {

namespace {

// "hour", "10 minutes", "minute", "30 seconds".
std::string spanWords(std::chrono::milliseconds span) {
    // A count of one drops the number, giving "last hour" and not "last 1 hour".
    const auto counted = [](long long count, const char* unit) {
        return count == 1 ? std::string(unit) : std::to_string(count) + " " + unit + "s";
    };
    // Only whole multiples take the larger unit: 90 minutes stays "90 minutes", and 90 seconds
    // falls through to "90 seconds".
    if (span >= std::chrono::hours(1) && span % std::chrono::hours(1) == span.zero()) {
        return counted(span / std::chrono::hours(1), "hour");
    }
    if (span >= std::chrono::minutes(1) && span % std::chrono::minutes(1) == span.zero()) {
        return counted(span / std::chrono::minutes(1), "minute");
    }
    return counted(std::chrono::duration_cast<std::chrono::seconds>(span).count(), "second");
}

} // namespace

std::string trendPlotName(TrendQuantity quantity, int line, std::chrono::milliseconds span) {
    const char* const heading = quantity == TrendQuantity::Frequency ? "Frequency" : "Duty Cycle";
    return std::string(heading) + " of line " + std::to_string(line) + ", last " + spanWords(span);
}

std::string trendReadingText(const SpanStatistics& statistics, TrendQuantity quantity,
                             std::string_view decimalSeparator) {
    // All three are needed below; only the current value may be missing while the others are
    // shown.
    if (!statistics.minimum || !statistics.maximum || !statistics.mean) {
        return "No readings";
    }
    const auto text = [&](const std::optional<double>& value) {
        return statisticText(value, quantity, decimalSeparator);
    };
    return "Now " + (statistics.current ? text(statistics.current) : std::string("no reading")) +
           ", min " + text(statistics.minimum) + ", max " + text(statistics.maximum) + ", mean " +
           text(statistics.mean);
}

} // namespace vantrel
