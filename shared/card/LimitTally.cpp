#include "card/LimitTally.h"

namespace brenlow {

bool LimitTally::add(const LimitRule& rule, const LineCounts& counts,
                     std::chrono::system_clock::time_point time) {
    const bool newReading = readings == 0 || !sameReading(counts, latest, rule.quantity);
    if (newReading) {
        verdict = rule.judge(counts);
    }
    latest = counts;
    ++readings;
    if (verdict != LimitVerdict::Pass) {
        if (failures == 0) {
            firstFailureTime = time;
            firstFailure = counts;
        }
        ++failures;
    }
    return newReading;
}

void LimitTally::repeat() {
    ++readings;
    if (verdict != LimitVerdict::Pass) {
        ++failures;
    }
}

std::string verdictSummary(std::size_t failing, std::size_t rules) {
    if (rules == 1) {
        return failing == 0 ? "the rule passes" : "the rule fails";
    }
    const std::string count = std::to_string(rules) + " rules";
    if (failing == 0) {
        return "all " + count + " pass";
    }
    return std::to_string(failing) + " of " + count + (failing == 1 ? " fails" : " fail");
}

} // namespace brenlow
