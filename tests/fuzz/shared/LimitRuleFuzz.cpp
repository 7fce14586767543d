// Limit rules from any bytes. A refused rule is named first in its
// message. An accepted one keeps its text, names a line, has limits that lie
// evenly around its value, and reads back as the same rule from its value and
// tolerance written out in base units (unless a figure written out that way
// leaves the range a rule's figures may have). Its checks of a reading and its
// breach message hold for readings at the card's extremes.
#include "card/LimitRule.h"

#include "card/CardRegisters.h"
#include "card/Decimal.h"
#include "card/LineCounts.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using brenlow::Decimal;
using brenlow::LimitRule;
using brenlow::LineCounts;
using brenlow::parseLimitRule;
using brenlow::fuzz::check;
using brenlow::fuzz::messageStartsWith;

// No signal, the slowest and the fastest signal, and a duty of 11 in 20.
constexpr LineCounts kReadings[] = {
    {},
    {.period = UINT32_MAX,
     .lowPulse = UINT16_MAX,
     .highPulse = UINT16_MAX,
     .dutyLow = UINT16_MAX,
     .dutyHigh = UINT16_MAX},
    {.period = 1, .lowPulse = 1, .highPulse = 0, .dutyLow = 0, .dutyHigh = 1},
    {.period = 1000, .lowPulse = 5, .highPulse = 0, .dutyLow = 9, .dutyHigh = 11}};

// Half a decimal, exactly: an odd significand becomes five times itself one
// place further down.
std::optional<Decimal> half(Decimal value) {
    if (value.significand % 2 == 0) {
        return brenlow::decimal(value.significand / 2, value.exponent);
    }
    int64_t fivefold = 0;
    if (__builtin_mul_overflow(value.significand, 5, &fivefold)) {
        return std::nullopt;
    }
    return brenlow::decimal(fivefold, value.exponent - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LimitRule rule;
    try {
        rule = parseLimitRule(text);
    } catch (const std::invalid_argument& error) {
        check(messageStartsWith(error.what(), "'" + std::string(text) + "': "),
              "a refusal names the rule first");
        return 0;
    }
    check(rule.text == text, "a rule keeps its text");
    check(rule.line >= 0 && rule.line < brenlow::kLineCount, "a rule names a line");

    // The value has at most 18 digits, so twice it and its half are exact.
    const auto twice = brenlow::sum(rule.minimum, rule.maximum);
    check(twice.has_value(), "the limits' sum is twice the value");
    const auto value = half(*twice);
    check(value.has_value() && value->significand >= 0, "the value is half the limits' sum");
    const auto above = brenlow::difference(rule.maximum, *value);
    const auto below = brenlow::difference(*value, rule.minimum);
    check(above.has_value() && above == below && above->significand >= 0,
          "the limits lie evenly around the value, the lower first");

    const std::string unit(baseUnit(rule.quantity));
    const std::string written = std::to_string(rule.line) + ":" +
                                std::string(quantityName(rule.quantity)) + "=" +
                                decimalNumberText(*value) + unit + "+-" + decimalNumberText(*above);
    try {
        const LimitRule again = parseLimitRule(written);
        check(again.line == rule.line && again.quantity == rule.quantity &&
                  again.minimum == rule.minimum && again.maximum == rule.maximum,
              "a rule written out in base units reads back as itself");
    } catch (const std::invalid_argument& error) {
        const std::string_view why(error.what());
        check(why.find("' has more than 18 significant digits") != std::string_view::npos ||
                  why.find("' is out of range") != std::string_view::npos,
              "a rule written out in base units reads back unless a figure leaves the range");
    }

    const std::string name(quantityName(rule.quantity));
    for (const LineCounts& counts : kReadings) {
        const std::string breach = rule.breach(counts);
        check(breach.starts_with(name + " "), "a breach names the quantity first");
        check(!rule.accepts(counts) || !breach.starts_with(name + " no reading"),
              "no reading never keeps to a rule");
    }
    return 0;
}
