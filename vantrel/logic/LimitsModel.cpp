#include "vantrel/logic/LimitsModel.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vantrel {

namespace {

// The same rules on the same lines of the file.
bool sameRules(const std::vector<LimitRow>& rows, const std::vector<brenlow::FileLimit>& limits) {
    return std::equal(rows.begin(), rows.end(), limits.begin(), limits.end(),
                      [](const LimitRow& row, const brenlow::FileLimit& limit) {
                          return row.limit.fileLine == limit.fileLine &&
                                 row.limit.rule.text == limit.rule.text;
                      });
}

// The nearest double: the band is only drawn.
double approximately(brenlow::Decimal value) {
    return std::strtod(brenlow::decimalNumberText(value).c_str(), nullptr);
}

brenlow::LineQuantity lineQuantity(TrendQuantity quantity) {
    return quantity == TrendQuantity::Frequency ? brenlow::LineQuantity::Frequency
                                                : brenlow::LineQuantity::Duty;
}

} // namespace

std::vector<brenlow::LimitsFileError> LimitsModel::load(const std::string& path) {
    filePath = path;
    brenlow::LimitsFile file = brenlow::readLimitsFile(path);
    if (!file.ok()) {
        return std::move(file.errors);
    }
    if (!sameRules(limitRows, file.limits)) {
        takeRules(std::move(file.limits));
    }
    return {};
}

void LimitsModel::clear() {
    filePath.clear();
    takeRules({});
}

void LimitsModel::takeRules(std::vector<brenlow::FileLimit> limits) {
    limitRows.clear();
    for (brenlow::FileLimit& limit : limits) {
        limitRows.push_back({std::move(limit), {}});
    }
    changed.clear();
    changed.reserve(limitRows.size());
    failingRows = 0;
    judgedPolls = 0;

    for (std::size_t line = 0; line < bands.size(); ++line) {
        for (const TrendQuantity quantity : {TrendQuantity::Frequency, TrendQuantity::DutyCycle}) {
            std::optional<brenlow::Decimal> low;
            std::optional<brenlow::Decimal> high;
            for (const LimitRow& row : limitRows) {
                const brenlow::LimitRule& rule = row.limit.rule;
                if (static_cast<std::size_t>(rule.line) != line ||
                    rule.quantity != lineQuantity(quantity)) {
                    continue;
                }
                if (!low || compare(rule.minimum, *low) > 0) {
                    low = rule.minimum;
                }
                if (!high || compare(rule.maximum, *high) < 0) {
                    high = rule.maximum;
                }
            }
            auto& band = bands[line][static_cast<std::size_t>(quantity)];
            band.reset();
            // No value lies below 0.
            if (low && compare(*low, *high) <= 0 && high->significand >= 0) {
                band = LimitBand{std::max(approximately(*low), 0.0), approximately(*high)};
            }
        }
    }
}

std::span<const std::size_t> LimitsModel::update(const PollReport& report) {
    changed.clear();
    if (!report.read || limitRows.empty()) {
        return {};
    }
    ++judgedPolls;
    failingRows = 0;
    for (std::size_t index = 0; index < limitRows.size(); ++index) {
        LimitRow& row = limitRows[index];
        const brenlow::LineCounts& counts =
            report.counts[static_cast<std::size_t>(row.limit.rule.line)];
        const bool newReading = row.tally.add(row.limit.rule, counts, report.time);
        const bool failing = row.tally.failing();
        failingRows += failing ? 1 : 0;
        // A failing row counts another failing poll.
        if (newReading || failing) {
            changed.push_back(index);
        }
    }
    return changed;
}

std::string LimitsModel::summary() const {
    if (limitRows.empty()) {
        return "No limits loaded";
    }
    if (judgedPolls == 0) {
        const std::size_t rules = limitRows.size();
        return std::to_string(rules) + (rules == 1 ? " rule" : " rules") + ", not yet measured";
    }
    return brenlow::verdictSummary(failingRows, limitRows.size());
}

} // namespace vantrel
