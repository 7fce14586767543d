// The limits window's table: a row a rule with the texts of its columns, and
// the whole table as CSV for a test report.
#pragma once

#include "vantrel/logic/LimitsModel.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

enum class LimitColumn { FileLine, Rule, Reading, Verdict, FailingPolls, FirstFailure };
inline constexpr std::size_t kLimitColumns = 6;

// The columns' titles, at the indexes of LimitColumn.
inline constexpr std::array<std::string_view, kLimitColumns> kLimitColumnTitles{
    "Line", "Rule", "Reading", "Verdict", "Failing polls", "First failure"};

// What a row shows, at the indexes of LimitColumn: the rule's line in the
// file and its text, then, once it has been judged, the latest reading in
// the numbers compared ("99920.06394 Hz", "no reading"), "PASS" or "FAIL",
// the polls it failed and the local clock time of the first failure
// ("14:05:09", empty before one).
using LimitRowTexts = std::array<std::string, kLimitColumns>;
LimitRowTexts limitRowTexts(const LimitRow& row);

// A header row, then a row a rule in file order: the file, the rule's line
// in it, the rule, the card line and pin, the quantity, the exact limits and
// their unit, the latest reading named and compared and its exact value,
// its verdict (verdictName), the polls judged and those it failed, and the time of
// the first failure (UTC, ISO 8601). Empty fields where there is none yet.
std::string limitsTableCsv(const LimitsModel& model);

} // namespace vantrel
