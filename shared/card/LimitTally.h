// A rule's verdicts over a run of readings: how many there were, how many
// failed and when the first did, and the reading now. brenlow check tallies
// its samples and Vantrel its polls here, so that both count alike.
#pragma once

#include "card/LimitRule.h"
#include "card/LineCounts.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace brenlow {

struct LimitTally {
    int64_t readings = 0;
    int64_t failures = 0;
    // Of the latest reading; NoReading before the first.
    LimitVerdict verdict = LimitVerdict::NoReading;
    LineCounts latest;
    // The first failing reading and its time, once one failed.
    std::optional<std::chrono::system_clock::time_point> firstFailureTime;
    LineCounts firstFailure;

    // Judges the rule's line's counts read at `time`; returns whether the
    // reading of the rule's quantity differs from the latest, and so perhaps
    // its verdict (always for the first). A reading the same as the latest
    // keeps its verdict without judging again: a steady line costs a compare
    // of its counts. Allocates nothing.
    bool add(const LimitRule& rule, const LineCounts& counts,
             std::chrono::system_clock::time_point time);

    // Counts the latest reading once more, as read again with the same
    // counts: what add() does for them, without a compare.
    void repeat();

    bool failing() const { return readings > 0 && verdict != LimitVerdict::Pass; }
};

// What a set of rules comes to: "the rule passes", "the rule fails", "all 12
// rules pass", "1 of 12 rules fails", "3 of 12 rules fail".
std::string verdictSummary(std::size_t failing, std::size_t rules);

} // namespace brenlow
