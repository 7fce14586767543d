/*
 * Turns the rows of a LimitsModel into text, either as the cells of one table row or as a CSV of
 * all rules. Both read the rule and its tally without changing them, and both take zero readings
 * to mean that the rule has not been judged.
 */
#include "vantrel/logic/LimitsTable.h"

#include "card/LinePins.h"
#include "records/CsvFields.h"
#include "records/FieldTexts.h"
#include "vantrel/logic/TrendTexts.h"

#include <vector>

namespace vantrel {

LimitRowTexts limitRowTexts(const LimitRow& row) {
    const brenlow::LimitRule& rule = row.limit.rule;
    const brenlow::LimitTally& tally = row.tally;
    LimitRowTexts texts;
    texts[static_cast<std::size_t>(LimitColumn::FileLine)] = std::to_string(row.limit.fileLine);
    texts[static_cast<std::size_t>(LimitColumn::Rule)] = rule.text;
    if (tally.readings == 0) {
        // The remaining cells stay empty strings, so an unjudged rule shows neither a verdict nor
        // a count of 0.
        return texts;
    }
    texts[static_cast<std::size_t>(LimitColumn::Reading)] = rule.valueText(tally.latest);
    texts[static_cast<std::size_t>(LimitColumn::Verdict)] = tally.failing() ? "FAIL" : "PASS";
    texts[static_cast<std::size_t>(LimitColumn::FailingPolls)] = std::to_string(tally.failures);
    if (tally.firstFailureTime) {
        texts[static_cast<std::size_t>(LimitColumn::FirstFailure)] =
            clockTimeText(*tally.firstFailureTime, true);
    }
    return texts;
}

std::string limitsTableCsv(const LimitsModel& model) {
    // These titles and the fields of each row below are matched by position alone, so a column
    // must be added or moved in both lists.
    std::string csv = brenlow::csvRow(std::vector<std::string>{
        "file", "file_line", "rule", "line", "pin", "quantity", "minimum", "maximum", "unit",
        "reading", "value", "verdict", "polls", "failing_polls", "first_failure"});
    for (const LimitRow& row : model.rows()) {
        const brenlow::LimitRule& rule = row.limit.rule;
        const brenlow::LimitTally& tally = row.tally;
        const bool judged = tally.readings > 0;
        std::string value;
        // valueText gives the number, a space and the unit, so cutting at the first space turns
        // "99920.06394 Hz" into "99920.06394". The check keeps out a reading without a value,
        // whose "no reading" would be cut to "no".
        if (judged && brenlow::exactQuantity(tally.latest, rule.quantity)) {
            value = rule.valueText(tally.latest);
            value.resize(value.find(' '));
        }
        // The polls come from the model and are the same in each row, because a tally's readings
        // leave out the passing polls of a steady line. Both poll counts are written as 0 before
        // the first judgement, while reading, value and verdict stay empty.
        csv += brenlow::csvRow(std::vector<std::string>{
            model.path(), std::to_string(row.limit.fileLine), rule.text, std::to_string(rule.line),
            brenlow::pinName(rule.line), std::string(brenlow::quantityName(rule.quantity)),
            brenlow::decimalNumberText(rule.minimum), brenlow::decimalNumberText(rule.maximum),
            std::string(brenlow::baseUnit(rule.quantity)),
            judged ? rule.readingText(tally.latest) : "", value,
            judged ? std::string(brenlow::verdictName(tally.verdict)) : "",
            std::to_string(model.polls()), std::to_string(tally.failures),
            tally.firstFailureTime ? brenlow::isoTime(*tally.firstFailureTime) : ""});
    }
    return csv;
}

} // namespace vantrel
