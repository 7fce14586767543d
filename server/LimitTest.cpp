/*
 * Keeps limits by line and quantity, judges readings against them and shows the outcome in the
 * QUEStionable conditions. Failures are held twice: a flag on each line that stays until cleared,
 * and the bits of each quantity's last reading, which the next reading replaces. judge() changes
 * only the flag and returns the bits; the caller passes the bits of a whole reading to
 * showReading(), which updates the conditions.
 */
#include "server/LimitTest.h"

#include "server/CardStatus.h"

#include <compare>

namespace brenlow::server {

namespace {

// A verdict's QUEStionable bits: a reading without a value keeps to
// neither limit.
uint16_t failureBits(LimitVerdict verdict) {
    switch (verdict) {
    case LimitVerdict::Pass:
        return 0;
    case LimitVerdict::Below:
        return cardStatus::kLowerLimitFailed;
    case LimitVerdict::Above:
        return cardStatus::kUpperLimitFailed;
    case LimitVerdict::NoReading:
        break;
    }
    return cardStatus::kLimitFailed;
}

std::size_t quantityIndex(LineQuantity quantity) {
    // The enumerator is the array index, so the enumerators must run from 0 without gaps.
    return static_cast<std::size_t>(quantity);
}

} // namespace

LimitTest::LimitTest() {
    for (LineLimits& line : lines) {
        for (std::size_t quantity = 0; quantity < kQuantities; ++quantity) {
            line.ranges[quantity] = defaultRange(static_cast<LineQuantity>(quantity));
        }
    }
}

LimitRange LimitTest::defaultRange(LineQuantity quantity) {
    // Holds only while Period is the last enumerator; adding one after it means raising
    // kQuantities and moving this check to the new last one.
    static_assert(static_cast<std::size_t>(LineQuantity::Period) + 1 == kQuantities,
                  "a range for every quantity");
    return {Decimal{}, highestValue(quantity)};
}

const LimitRange& LimitTest::range(int line, LineQuantity quantity) const {
    return lines[index(line)].ranges[quantityIndex(quantity)];
}

LimitRange& LimitTest::rangeOf(int line, LineQuantity quantity) {
    return lines[index(line)].ranges[quantityIndex(quantity)];
}

void LimitTest::setLower(int line, LineQuantity quantity, Decimal lower) {
    rangeOf(line, quantity).lower = lower;
}

void LimitTest::setUpper(int line, LineQuantity quantity, Decimal upper) {
    rangeOf(line, quantity).upper = upper;
}

void LimitTest::load(const std::vector<FileLimit>& limits) {
    // Marks the ranges this load has already set. The first rule for a line and quantity replaces
    // the old range; later ones only narrow it. Rules of 10 to 50 and 20 to 60 leave 20 to 50,
    // whatever was set before.
    std::array<std::array<bool, kQuantities>, kLineCount> given{};
    for (const FileLimit& limit : limits) {
        const LimitRule& rule = limit.rule;
        LimitRange& range = rangeOf(rule.line, rule.quantity);
        bool& seen = given[index(rule.line)][quantityIndex(rule.quantity)];
        if (!seen || compare(rule.minimum, range.lower) > 0) {
            range.lower = rule.minimum;
        }
        if (!seen || compare(rule.maximum, range.upper) < 0) {
            range.upper = rule.maximum;
        }
        seen = true;
        enable(rule.line, true);
    }
}

uint16_t LimitTest::judge(int line, LineQuantity quantity, const LineCounts& counts) {
    LineLimits& limits = lines[index(line)];
    if (!limits.enabled) {
        return 0;
    }
    const LimitRange& range = limits.ranges[quantityIndex(quantity)];
    const uint16_t bits = failureBits(judgeReading(counts, quantity, range.lower, range.upper));
    // Only ever turned on here, so a later pass does not hide an earlier failure.
    limits.failed = limits.failed || bits != 0;
    return bits;
}

void LimitTest::showReading(LineQuantity quantity, uint16_t failures, StatusRegisters& status) {
    // Replaces this quantity's bits alone: when it passes, a condition still stays on if another
    // quantity's last reading failed that limit.
    lastFailures[quantityIndex(quantity)] = failures;
    showConditions(status);
}

void LimitTest::showConditions(StatusRegisters& status) const {
    uint16_t failures = 0;
    for (const uint16_t bits : lastFailures) {
        failures = static_cast<uint16_t>(failures | bits);
    }
    status.questionable.setCondition(cardStatus::kLowerLimitFailed,
                                     (failures & cardStatus::kLowerLimitFailed) != 0);
    status.questionable.setCondition(cardStatus::kUpperLimitFailed,
                                     (failures & cardStatus::kUpperLimitFailed) != 0);
}

bool LimitTest::anyFailed() const {
    for (const LineLimits& line : lines) {
        if (line.failed) {
            return true;
        }
    }
    return false;
}

void LimitTest::clear(StatusRegisters& status) {
    for (LineLimits& line : lines) {
        line.failed = false;
    }
    // Without this, the next showReading() would bring old failures back. Limits and enabled tests
    // are kept.
    lastFailures = {};
    showConditions(status);
}

void LimitTest::reset(StatusRegisters& status) {
    *this = LimitTest();
    // The registers lie outside this object, so the fresh state has to be written to them.
    showConditions(status);
}

} // namespace brenlow::server
