// Limits on a line's readings, written as rules such as "C4:freq=100kHz±1%"
// or "20:duty=50%±0.5": brenlow's --expect and limits files, Vantrel's limits
// window and the instrument's limit test read them here and judge readings
// against them here, exactly, so that all of them give one verdict.
#pragma once

#include "card/Decimal.h"
#include "card/ExactValues.h"
#include "card/LineCounts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brenlow {

// The quantities of a line that a limit applies to. The period is the
// instrument's alone (its PERiod function): no tool shows it, so no rule
// names it, and kLineQuantities, the quantities of the rules, leaves it out.
enum class LineQuantity { Frequency, Duty, LowPulse, HighPulse, Period };
inline constexpr std::array<LineQuantity, 4> kLineQuantities{
    LineQuantity::Frequency, LineQuantity::Duty, LineQuantity::LowPulse, LineQuantity::HighPulse};

// The quantity as written in a rule: "freq", "duty", "low", "high"; and
// "period".
std::string_view quantityName(LineQuantity quantity);

// The unit a quantity is compared in: "Hz", "%", "s".
std::string_view baseUnit(LineQuantity quantity);

// The highest value the card's counts give of the quantity, exactly, in its
// base unit: 125 MHz (a period of one tick), 100 %, 0.52428 s (16-bit pulse
// counts), 34.35973836 s (a 32-bit period count). Every reading lies
// between 0 and this.
Decimal highestValue(LineQuantity quantity);

// A quantity of a line's counts in its base unit, exactly; nothing where the
// line has no reading of it (no frequency or duty without a signal; the
// pulse durations always have one).
std::optional<ExactValue> exactQuantity(const LineCounts& counts, LineQuantity quantity);

// Whether two counts give one reading of the quantity: the same counts
// behind it.
bool sameReading(const LineCounts& a, const LineCounts& b, LineQuantity quantity);

// A reading against a range: inside it (the bounds included), below or above
// it, or no reading, which never keeps to a limit.
enum class LimitVerdict { Pass, Below, Above, NoReading };

// "pass", "below", "above", "no reading": a verdict in a machine's record.
std::string_view verdictName(LimitVerdict verdict);

// The verdict of `counts` against minimum to maximum, inclusive, in the
// quantity's base unit: the exact value of the counts compared with the exact
// bounds, so that a reading on a bound passes. Allocates nothing and throws
// nothing: what every reading of every line may cost.
LimitVerdict judgeReading(const LineCounts& counts, LineQuantity quantity, Decimal minimum,
                          Decimal maximum);

struct LimitRule {
    // The rule as given, for messages.
    std::string text;
    int line = 0;
    LineQuantity quantity = LineQuantity::Frequency;
    // Accepted range, inclusive, in the quantity's base unit: exactly the
    // decimals the rule's figures make.
    Decimal minimum;
    Decimal maximum;

    LimitVerdict judge(const LineCounts& counts) const {
        return judgeReading(counts, quantity, minimum, maximum);
    }
    // Whether the line's reading keeps to the rule: judge() passes.
    bool accepts(const LineCounts& counts) const { return judge(counts) == LimitVerdict::Pass; }

    // The reading in the numbers compared: "55.5 %", or "no reading". A
    // value with more than ten digits is cut to ten, away from the range when
    // it lies outside it, so it still does; a value inside is shown inside,
    // with up to 18 digits where ten would leave the range.
    std::string valueText(const LineCounts& counts) const;
    // The range: "45 to 55 %".
    std::string rangeText() const;
    // The reading named, compared and as the measurement tool shows it:
    // "duty 55.5 % (55.50%)", "freq no reading (- -)".
    std::string readingText(const LineCounts& counts) const;
    // Why a reading breaks the rule: "duty 55.5 % (55.50%), expected
    // 0:duty=50%±5 (45 to 55 %)"; with an origin, where the rule was given,
    // "..., expected bench.limits:3: 0:duty=50%±5 (45 to 55 %)".
    std::string breach(const LineCounts& counts, std::string_view origin = {}) const;
};

// Parses LINE:QUANTITY=VALUE±TOL ("+-" for "±"), LINE a number or a pin
// (parseLine), QUANTITY one of quantityName's in any case ("FREQ" as well).
// VALUE is a number (digits, a point, an exponent such as "1e5") with a unit
// of its quantity, in any case and after a space or not (Hz, kHz, MHz; %; s,
// ms, us, µs): the texts brenlow prints, such as "100 KHz", read back. TOL is
// either absolute, in VALUE's unit unless it names its own, or relative: a
// number followed by "%" is that share of VALUE (so "duty=50%±1%" is 49.5% to
// 50.5%, and "duty=50%±1" is 49% to 51%). Throws std::invalid_argument whose
// message quotes the rule and says what is wrong. No rule holds a '#'.
LimitRule parseLimitRule(std::string_view text);

} // namespace brenlow
