#include "vantrel/logic/TrendTexts.h"

#include "card/LinePins.h"
#include "card/ReadingTexts.h"
#include "core/Version.h"
#include "records/FieldTexts.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace vantrel {

std::string statisticText(const std::optional<double>& value, TrendQuantity quantity,
                          std::string_view decimalSeparator) {
    if (!value) {
        return std::string(brenlow::kNoReading);
    }
    if (quantity == TrendQuantity::Frequency) {
        return brenlow::frequencyValueText(*value, decimalSeparator);
    }
    return brenlow::dutyCycleValueText(*value, decimalSeparator);
}

std::string trendTitle(int line, std::optional<int32_t> card) {
    std::string title =
        "Bit " + std::to_string(line) + " (Port " + brenlow::pinName(line) + ") Trend";
    if (card) {
        title += *card >= 0 ? ", Card " + std::to_string(*card) : std::string(", No Card");
    }
    return title;
}

std::string clockTimeText(std::chrono::system_clock::time_point time, bool withSeconds) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 16> text{};
    const int length = withSeconds ? std::snprintf(text.data(), text.size(), "%02d:%02d:%02d",
                                                   local.tm_hour, local.tm_min, local.tm_sec)
                                   : std::snprintf(text.data(), text.size(), "%02d:%02d",
                                                   local.tm_hour, local.tm_min);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string trendReadoutText(std::chrono::system_clock::time_point time,
                             const std::optional<brenlow::LineCounts>& counts,
                             std::string_view decimalSeparator) {
    std::string frequency(brenlow::kNoReading);
    std::string dutyCycle(brenlow::kNoReading);
    if (counts) {
        brenlow::LineReadingTexts texts = brenlow::lineReadingTexts(*counts, decimalSeparator);
        frequency = std::move(texts.frequency);
        dutyCycle = std::move(texts.dutyCycle);
    }
    return clockTimeText(time, true) + "\nFrequency: " + frequency + "\nDuty Cycle: " + dutyCycle;
}

std::vector<std::pair<std::string, std::string>>
trendImageTexts(int line, int32_t card, std::chrono::system_clock::time_point from,
                std::chrono::system_clock::time_point to) {
    const std::string cardText = card >= 0 ? "card " + std::to_string(card) : "no card";
    return {
        {"Title", trendTitle(line, card)},
        {"Description", "Frequency and duty cycle of line " + std::to_string(line) + " (" +
                            brenlow::pinName(line) + "), " + cardText + ", from " +
                            brenlow::isoTime(from) + " to " + brenlow::isoTime(to)},
        {"Creation Time", brenlow::isoTime(to)},
        {"Software", std::string("Vantrel ") + brenlow::kVersion},
        {"Line", std::to_string(line)},
        {"Card", std::to_string(card)},
    };
}

} // namespace vantrel
