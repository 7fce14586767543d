/*
 * Judges a limits file's rules against each poll's counts and keeps the verdicts, the failing
 * total and the band per line and quantity. load and clear go through takeRules, which rebuilds
 * all state that depends on the rules. update then works line by line on row indexes into
 * limitRows, which stay valid until takeRules runs again. Its results, the changed and counted
 * rows and the summary flag, describe the latest update only.
 */
#include "vantrel/logic/LimitsModel.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

namespace vantrel {

namespace {

// The same rules on the same lines of the file.
bool sameRules(const std::vector<LimitRow>& rows, const std::vector<brenlow::FileLimit>& limits) {
    // With both ends given, std::equal also finds lists of different lengths unequal. The line
    // number counts too, so a blank line inserted above a rule makes the rules new.
    return std::equal(rows.begin(), rows.end(), limits.begin(), limits.end(),
                      [](const LimitRow& row, const brenlow::FileLimit& limit) {
                          return row.limit.fileLine == limit.fileLine &&
                                 row.limit.rule.text == limit.rule.text;
                      });
}

// The nearest double, the band being only drawn; read with from_chars,
// which no locale's decimal separator changes.
double approximately(brenlow::Decimal value) {
    const std::string text = brenlow::decimalNumberText(value);
    double nearest = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    return nearest;
}

brenlow::LineQuantity lineQuantity(TrendQuantity quantity) {
    return quantity == TrendQuantity::Frequency ? brenlow::LineQuantity::Frequency
                                                : brenlow::LineQuantity::Duty;
}

} // namespace

std::vector<brenlow::LimitsFileError> LimitsModel::load(const std::string& path) {
    // Compared before filePath is overwritten, or every load would look like a reload and a faulty
    // new file would keep the old file's rules.
    const bool again = path == filePath;
    filePath = path;
    brenlow::LimitsFile file = brenlow::readLimitsFile(path);
    if (!file.ok()) {
        if (!again) {
            takeRules({});
        }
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
    for (LineRules& rules : lineRules) {
        rules = {};
    }
    for (brenlow::FileLimit& limit : limits) {
        // The row is appended just below, so the present size is its index. The line is read here,
        // before the limit is moved from.
        lineRules[static_cast<std::size_t>(limit.rule.line)].rows.push_back(limitRows.size());
        limitRows.push_back({std::move(limit), {}});
    }
    // A line's failing rows are at most its rules, and changed and counted each hold a row at most
    // once per poll, so these reserves let update append without allocating.
    for (LineRules& rules : lineRules) {
        rules.failing.reserve(rules.rows.size());
    }
    changed.clear();
    changed.reserve(limitRows.size());
    counted.clear();
    counted.reserve(limitRows.size());
    summaryMoved = true;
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
                // The band is the overlap of the rules: the highest minimum and the lowest
                // maximum. Rules of 10 to 50 and 20 to 60 give 20 to 50, while 10 to 20 and 30 to
                // 40 give low 30 above high 20, and so no band.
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

void LimitsModel::update(const PollReport& report) {
    changed.clear();
    counted.clear();
    summaryMoved = false;
    if (!report.read || limitRows.empty()) {
        return;
    }
    // Taken before the count goes up. On the first poll lastCounts holds no reading yet, so every
    // line with rules is judged even if its counts equal the defaults.
    const bool first = judgedPolls == 0;
    const std::size_t failingBefore = failingRows;
    ++judgedPolls;
    for (std::size_t line = 0; line < lineRules.size(); ++line) {
        LineRules& rules = lineRules[line];
        if (rules.rows.empty()) {
            continue;
        }
        const brenlow::LineCounts& counts = report.counts[line];
        if (!first && counts == rules.lastCounts) {
            // The same verdicts: only the failing rows count the poll.
            for (const std::size_t index : rules.failing) {
                limitRows[index].tally.repeat();
                counted.push_back(index);
            }
            continue;
        }
        rules.lastCounts = counts;
        // The total is corrected by this line's share alone, so skipped lines keep theirs: with 5
        // failing, 2 of them here, a line that now fails 3 gives 5 - 2 + 3 = 6.
        failingRows -= rules.failing.size();
        rules.failing.clear();
        for (const std::size_t index : rules.rows) {
            LimitRow& row = limitRows[index];
            const bool newReading = row.tally.add(row.limit.rule, counts, report.time);
            const bool failing = row.tally.failing();
            if (failing) {
                rules.failing.push_back(index);
            }
            // A failing row goes into one list only: changed when its reading is new, counted when
            // just its number of failing polls grew.
            if (newReading) {
                changed.push_back(index);
            } else if (failing) {
                counted.push_back(index);
            }
        }
        failingRows += rules.failing.size();
    }
    // Line by line, so not always in file order.
    for (std::vector<std::size_t>* rows : {&changed, &counted}) {
        if (!std::is_sorted(rows->begin(), rows->end())) {
            std::sort(rows->begin(), rows->end());
        }
    }
    // The first poll always replaces the "not yet measured" text, even when no rule fails.
    summaryMoved = first || failingRows != failingBefore;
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
