/*
 * Turns a rule text into exact decimal bounds and holds a line's raw counts against them. Parsing
 * reduces the figure and its tolerance to the quantity's base unit (Hz, % or s) and stores the
 * minimum and maximum there. Judging turns the counts into an exact fraction in that same unit, so
 * the two compare without conversion or rounding. The texts for people start from the same
 * fraction and are rounded only at the end, with the verdict steering the direction. A bad rule
 * ends in std::invalid_argument with the rule quoted; nothing here keeps state between calls.
 */
#include "card/LimitRule.h"

#include "card/LinePins.h"
#include "card/ReadingTexts.h"
#include "core/Utf8Text.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace brenlow {

namespace {

// One row of the unit table. The family is what unitFamily() returns, so LowPulse stands for all
// time units; a row marked HighPulse or Period would match no rule.
struct Unit {
    std::string_view name;
    LineQuantity family;
    // The unit is 10^powerOfTen of its quantity's base unit.
    int powerOfTen;
};

// Matched in any case: "KHz" as the readings write it, "khz" as people do.
constexpr std::array<Unit, 9> kUnits{{{"Hz", LineQuantity::Frequency, 0},
                                      {"kHz", LineQuantity::Frequency, 3},
                                      {"MHz", LineQuantity::Frequency, 6},
                                      {"%", LineQuantity::Duty, 0},
                                      {"s", LineQuantity::LowPulse, 0},
                                      {"ms", LineQuantity::LowPulse, -3},
                                      {"us", LineQuantity::LowPulse, -6},
                                      {"\u00b5s", LineQuantity::LowPulse, -6},
                                      // The micro sign's look-alike, Greek mu.
                                      {"\u03bcs", LineQuantity::LowPulse, -6}}};

// Digits of a figure shown in a message, where its exact value has more.
constexpr int kShownDigits = 10;

// Low and high pulses and the period share the time units.
LineQuantity unitFamily(LineQuantity quantity) {
    return quantity == LineQuantity::HighPulse || quantity == LineQuantity::Period
               ? LineQuantity::LowPulse
               : quantity;
}

std::string_view unitList(LineQuantity quantity) {
    switch (unitFamily(quantity)) {
    case LineQuantity::Frequency:
        return "Hz, kHz or MHz";
    case LineQuantity::Duty:
        return "%";
    default:
        return "s, ms, us or \u00b5s";
    }
}

// Being noreturn, it lets the code after a failed check rely on what was checked, such as a unit
// pointer that is not null.
[[noreturn]] void invalid(std::string_view rule, const std::string& why) {
    throw std::invalid_argument("'" + std::string(rule) + "': " + why);
}

// Changes A to Z alone, whatever the locale, so the bytes of a micro sign pass through untouched
// and must match exactly.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The pointer leads into the constant table and stays valid. Because case is ignored, "mHz" finds
// the MHz row, so callers have to turn that spelling away themselves. An empty name finds nothing.
const Unit* findUnit(std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (sameIgnoringCase(unit.name, name)) {
            return &unit;
        }
    }
    return nullptr;
}

// Takes off spaces only; a tab stays and then fails as part of a number or unit. The result is a
// view into the same characters.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// A figure at the front of text, read exactly (readDecimal); the rest,
// after any spaces, is left in text.
DecimalText takeNumber(std::string_view& text) {
    // Signs are refused by default here: "-5" comes back as Negative and "+5" as NotANumber. After
    // an error the text is left as it was.
    const DecimalText number = readDecimal(text);
    if (number.error == DecimalText::Error::None) {
        text.remove_prefix(number.length);
        text = trimmed(text);
    }
    return number;
}

// What is wrong with a figure, after "the value 'TEXT'" or "the tolerance".
std::string numberProblem(DecimalText::Error error) {
    switch (error) {
    case DecimalText::Error::Negative:
        return " is negative";
    case DecimalText::Error::TooManyDigits:
        return " has more than " + std::to_string(kMaxDecimalDigits) + " significant digits";
    case DecimalText::Error::OutOfRange:
        return " is out of range (1e-" + std::to_string(kMaxDecimalMagnitude) + " to 1e" +
               std::to_string(kMaxDecimalMagnitude) + ")";
    default:
        return " is not a number";
    }
}

// Moves the exponent only, so a change of unit never rounds: 2.5 ms is 25 * 10^-1, and with power
// -3 becomes 25 * 10^-4 s. Going through decimal() keeps zero at exponent 0.
Decimal timesPowerOfTen(Decimal value, int power) {
    return decimal(value.significand, value.exponent + power);
}

// The reading as the measurement tool shows it.
std::string shownText(const LineCounts& counts, LineQuantity quantity) {
    switch (quantity) {
    case LineQuantity::Frequency:
        return frequencyText(counts.period, ".");
    case LineQuantity::Duty:
        return dutyCycleText(counts.dutyLow, counts.dutyHigh, ".");
    case LineQuantity::LowPulse:
        return pulseDurationText(counts.lowPulse);
    case LineQuantity::HighPulse:
        return pulseDurationText(counts.highPulse);
    case LineQuantity::Period:
        break;
    }
    // The measurement tool shows a period count as its frequency.
    return frequencyText(counts.period, ".");
}

// Counts that give the quantity's highest value.
LineCounts highestCounts(LineQuantity quantity) {
    // The shortest period gives the highest frequency: 1 tick is 125 MHz. A full pulse count is
    // 65535 * 8 us = 0.52428 s, and a full period count is 4294967295 * 8 ns = 34.35973836 s.
    switch (quantity) {
    case LineQuantity::Frequency:
        return {.period = 1};
    case LineQuantity::Duty:
        return {.dutyHigh = 1};
    case LineQuantity::LowPulse:
        return {.lowPulse = 0xFFFF};
    case LineQuantity::HighPulse:
        return {.highPulse = 0xFFFF};
    case LineQuantity::Period:
        break;
    }
    return {.period = 0xFFFFFFFF};
}

} // namespace

// These names are both printed and accepted in rules, so changing one changes the rule syntax as
// well.
std::string_view quantityName(LineQuantity quantity) {
    switch (quantity) {
    case LineQuantity::Frequency:
        return "freq";
    case LineQuantity::Duty:
        return "duty";
    case LineQuantity::LowPulse:
        return "low";
    case LineQuantity::HighPulse:
        return "high";
    case LineQuantity::Period:
        return "period";
    }
    return "?";
}

// Has to agree with the unit exactQuantity() returns and with the power-0 rows of kUnits, since
// stored bounds carry no unit of their own.
std::string_view baseUnit(LineQuantity quantity) {
    switch (unitFamily(quantity)) {
    case LineQuantity::Frequency:
        return "Hz";
    case LineQuantity::Duty:
        return "%";
    default:
        return "s";
    }
}

// The dereference holds because highestCounts() gives a period or high count above 0 wherever
// exactQuantity() needs one.
Decimal highestValue(LineQuantity quantity) {
    // Each has fewer digits than a rounding keeps, so it is exact.
    return roundedDecimal(*exactQuantity(highestCounts(quantity), quantity), kMaxDecimalDigits,
                          Rounding::Down);
}

// Nothing comes back for a period count of 0 or a duty high count of 0. Pulses have no such case:
// a count of 0 is a value of 0 s and gets judged like any other.
std::optional<ExactValue> exactQuantity(const LineCounts& counts, LineQuantity quantity) {
    switch (quantity) {
    case LineQuantity::Frequency:
        return exactFrequencyHz(counts.period);
    case LineQuantity::Duty:
        return exactDutyPercent(counts.dutyLow, counts.dutyHigh);
    case LineQuantity::LowPulse:
        return exactPulseSeconds(counts.lowPulse);
    case LineQuantity::HighPulse:
        return exactPulseSeconds(counts.highPulse);
    case LineQuantity::Period:
        break;
    }
    return exactPeriodSeconds(counts.period);
}

// Compares the raw counts behind the quantity, not the value: duty counts 1 and 1 differ from 2
// and 2 although both are 50 %.
bool sameReading(const LineCounts& a, const LineCounts& b, LineQuantity quantity) {
    switch (quantity) {
    case LineQuantity::Frequency:
    case LineQuantity::Period:
        return a.period == b.period;
    case LineQuantity::Duty:
        return a.dutyLow == b.dutyLow && a.dutyHigh == b.dutyHigh;
    case LineQuantity::LowPulse:
        return a.lowPulse == b.lowPulse;
    case LineQuantity::HighPulse:
        break;
    }
    return a.highPulse == b.highPulse;
}

std::string_view verdictName(LimitVerdict verdict) {
    switch (verdict) {
    case LimitVerdict::Pass:
        return "pass";
    case LimitVerdict::Below:
        return "below";
    case LimitVerdict::Above:
        return "above";
    case LimitVerdict::NoReading:
        break;
    }
    return "no reading";
}

// Both bounds belong to the range. With minimum and maximum at 100000 Hz, 1250 ticks pass, 1251
// ticks (about 99920 Hz) are Below and 1249 ticks (about 100080 Hz) are Above.
LimitVerdict judgeReading(const LineCounts& counts, LineQuantity quantity, Decimal minimum,
                          Decimal maximum) {
    const auto value = exactQuantity(counts, quantity);
    if (!value) {
        return LimitVerdict::NoReading;
    }
    if (compare(*value, minimum) < 0) {
        return LimitVerdict::Below;
    }
    return compare(*value, maximum) > 0 ? LimitVerdict::Above : LimitVerdict::Pass;
}

std::string LimitRule::valueText(const LineCounts& counts) const {
    const auto value = exactQuantity(counts, quantity);
    if (!value) {
        return "no reading";
    }
    const std::string unit(baseUnit(quantity));
    const LimitVerdict verdict = judge(counts);
    if (verdict != LimitVerdict::Pass) {
        // Rounds away from the range, so a failing value is not shown as the bound it missed. 3
        // ticks are 41666666.666... Hz; against a maximum of 41666666.66 rounding down would print
        // the maximum itself, rounding up prints 41666666.67.
        const Rounding away = verdict == LimitVerdict::Below ? Rounding::Down : Rounding::Up;
        return decimalNumberText(roundedDecimal(*value, kShownDigits, away)) + " " + unit;
    }
    // Ten digits cut either way may leave a range whose bounds have more;
    // eighteen, the most a rule's figure has, hold a value on a bound.
    for (const int digits : {kShownDigits, kMaxDecimalDigits}) {
        // Takes the first rounding that still lies in the range. For 3 ticks and a minimum of
        // 41666666.665 Hz, rounding down gives 41666666.66, which is too low, so 41666666.67 is
        // shown if the maximum allows it.
        for (const Rounding rounding : {Rounding::Down, Rounding::Up}) {
            const Decimal shown = roundedDecimal(*value, digits, rounding);
            if (compare(shown, minimum) >= 0 && compare(shown, maximum) <= 0) {
                return decimalNumberText(shown) + " " + unit;
            }
        }
    }
    return decimalNumberText(roundedDecimal(*value, kMaxDecimalDigits, Rounding::Down)) + " " +
           unit;
}

// Written in the base unit with every digit: 100 kHz with 0.1 % tolerance reads "99900 to 100100
// Hz".
std::string LimitRule::rangeText() const {
    return decimalNumberText(minimum) + " to " + decimalNumberText(maximum) + " " +
           std::string(baseUnit(quantity));
}

std::string LimitRule::readingText(const LineCounts& counts) const {
    return std::string(quantityName(quantity)) + " " + valueText(counts) + " (" +
           shownText(counts, quantity) + ")";
}

// Words the message without judging, so the caller must already know that the reading breaks the
// rule. An empty origin leaves out its colon too.
std::string LimitRule::breach(const LineCounts& counts, std::string_view origin) const {
    const std::string given = origin.empty() ? "" : printableText(origin) + ": ";
    return readingText(counts) + ", expected " + given + printableText(text) + " (" + rangeText() +
           ")";
}

LimitRule parseLimitRule(std::string_view text) {
    LimitRule rule;
    rule.text = text;

    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    // Once this passes, the equals sign lies after the colon, so the length of the quantity's name
    // computed below cannot wrap around.
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        invalid(text, "not of the form LINE:QUANTITY=VALUE\u00b1TOLERANCE");
    }
    try {
        rule.line = parseLine(text.substr(0, colon));
    } catch (const std::invalid_argument& error) {
        // Wraps the line parser's reason so that it names the whole rule, as the other errors do.
        invalid(text, error.what());
    }

    // The name is not trimmed, so a space beside it makes the quantity unknown.
    const std::string_view name = text.substr(colon + 1, equals - colon - 1);
    bool known = false;
    for (const LineQuantity quantity : kLineQuantities) {
        if (sameIgnoringCase(quantityName(quantity), name)) {
            rule.quantity = quantity;
            known = true;
        }
    }
    if (!known) {
        invalid(text, "the quantity '" + std::string(name) + "' is not freq, duty, low or high");
    }

    std::string_view rest = text.substr(equals + 1);
    size_t plusMinus = rest.find("\u00b1");
    // The sign takes more than one byte in UTF-8, so its length is measured. In "100kHz+-1%" the
    // fallback is found at 6 with length 2, leaving "100kHz" and "1%".
    size_t signLength = std::string_view("\u00b1").size();
    if (plusMinus == std::string_view::npos) {
        plusMinus = rest.find("+-");
        signLength = 2;
    }
    if (plusMinus == std::string_view::npos) {
        invalid(text, "no tolerance (\u00b1 or +- followed by a number)");
    }

    const std::string_view valueText = trimmed(rest.substr(0, plusMinus));
    // A second view, because takeNumber() eats the figure from it and leaves the unit, while the
    // message needs the whole value.
    std::string_view valueUnitText = valueText;
    const DecimalText value = takeNumber(valueUnitText);
    if (value.error != DecimalText::Error::None) {
        invalid(text, "the value '" + std::string(valueText) + "'" + numberProblem(value.error));
    }
    const std::string unitNeeded = "the value needs a unit of " +
                                   std::string(quantityName(rule.quantity)) + " (" +
                                   std::string(unitList(rule.quantity)) + ")";
    const Unit* valueUnit = findUnit(valueUnitText);
    if (valueUnitText.empty()) {
        invalid(text, unitNeeded);
    }
    // Must come before the table's answer is used: there "5 mHz" would count as 5 MHz, a factor of
    // 10^9 too high.
    if (valueUnitText == "mHz") {
        invalid(text, unitNeeded + ", not millihertz ('mHz')");
    }
    if (valueUnit == nullptr || valueUnit->family != unitFamily(rule.quantity)) {
        invalid(text, unitNeeded + ", not '" + std::string(valueUnitText) + "'");
    }
    const Decimal expected = timesPowerOfTen(value.value, valueUnit->powerOfTen);

    const std::string_view toleranceText = trimmed(rest.substr(plusMinus + signLength));
    std::string_view toleranceUnitText = toleranceText;
    const DecimalText tolerance = takeNumber(toleranceUnitText);
    if (tolerance.error != DecimalText::Error::None) {
        invalid(text, "the tolerance '" + std::string(toleranceText) + "'" +
                          numberProblem(tolerance.error));
    }
    std::optional<Decimal> margin;
    // Tested before the unit table, so % is always a share of the value, for duty too: "55%+-2%"
    // allows 1.1 either way, 53.9 to 56.1, while "55%+-2" allows 2 points.
    if (toleranceUnitText == "%") {
        margin = product(expected, timesPowerOfTen(tolerance.value, -2));
    } else if (toleranceUnitText.empty()) {
        // A bare tolerance takes the value's unit: "100kHz+-1" allows 1 kHz.
        margin = timesPowerOfTen(tolerance.value, valueUnit->powerOfTen);
    } else if (const Unit* toleranceUnit = findUnit(toleranceUnitText);
               toleranceUnit != nullptr && toleranceUnit->family == valueUnit->family &&
               toleranceUnitText != "mHz") {
        // The units may differ within one family, as in "100kHz+-50Hz".
        margin = timesPowerOfTen(tolerance.value, toleranceUnit->powerOfTen);
    } else {
        invalid(text, "the tolerance's unit '" + std::string(toleranceUnitText) +
                          "' does not fit " + std::string(quantityName(rule.quantity)) + " (" +
                          std::string(unitList(rule.quantity)) + ", or % of the value)");
    }
    // An empty margin carries through to both limits, so the one check below covers product,
    // difference and sum. A tolerance larger than the value gives a minimum below 0, which every
    // reading exceeds.
    const auto minimum = margin ? difference(expected, *margin) : std::nullopt;
    const auto maximum = margin ? sum(expected, *margin) : std::nullopt;
    if (!minimum || !maximum) {
        invalid(text, "the limits need more than " + std::to_string(kMaxDecimalDigits) +
                          " significant digits");
    }
    rule.minimum = *minimum;
    rule.maximum = *maximum;
    return rule;
}

} // namespace brenlow
