#include "cli/logic/ExpectRule.h"

#include "cli/logic/LineList.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace brenlow::cli {

namespace {

struct Unit {
    std::string_view name;
    Quantity family;
    double scale;
};

// Frequency, duty and time units; "KHz" as the readings write it.
constexpr std::array<Unit, 10> kUnits{{{"Hz", Quantity::Frequency, 1.0},
                                       {"kHz", Quantity::Frequency, 1e3},
                                       {"KHz", Quantity::Frequency, 1e3},
                                       {"MHz", Quantity::Frequency, 1e6},
                                       {"%", Quantity::Duty, 1.0},
                                       {"s", Quantity::LowPulse, 1.0},
                                       {"ms", Quantity::LowPulse, 1e-3},
                                       {"us", Quantity::LowPulse, 1e-6},
                                       {"\u00b5s", Quantity::LowPulse, 1e-6},
                                       // The micro sign's look-alike, Greek mu.
                                       {"\u03bcs", Quantity::LowPulse, 1e-6}}};

// Low and high pulses share the time units.
Quantity unitFamily(Quantity quantity) {
    return quantity == Quantity::HighPulse ? Quantity::LowPulse : quantity;
}

[[noreturn]] void invalid(std::string_view rule, const std::string& why) {
    throw std::invalid_argument("'" + std::string(rule) + "': " + why);
}

// A non-negative decimal number at the front of text; the rest is left in text.
std::optional<double> takeNumber(std::string_view& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc{} || !std::isfinite(value) || value < 0 || text.front() == '-') {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(next - text.data()));
    return value;
}

const Unit* findUnit(std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (unit.name == name) {
            return &unit;
        }
    }
    return nullptr;
}

} // namespace

std::string_view quantityName(Quantity quantity) {
    switch (quantity) {
    case Quantity::Frequency:
        return "freq";
    case Quantity::Duty:
        return "duty";
    case Quantity::LowPulse:
        return "low";
    case Quantity::HighPulse:
        return "high";
    }
    return "?";
}

std::string_view baseUnit(Quantity quantity) {
    switch (unitFamily(quantity)) {
    case Quantity::Frequency:
        return "Hz";
    case Quantity::Duty:
        return "%";
    default:
        return "s";
    }
}

ExpectRule parseExpectRule(std::string_view text) {
    ExpectRule rule;
    rule.text = text;

    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        invalid(text, "not of the form LINE:QUANTITY=VALUE\u00b1TOLERANCE");
    }
    try {
        rule.line = parseLine(text.substr(0, colon));
    } catch (const std::invalid_argument& error) {
        invalid(text, error.what());
    }

    const std::string_view name = text.substr(colon + 1, equals - colon - 1);
    bool known = false;
    for (const Quantity quantity :
         {Quantity::Frequency, Quantity::Duty, Quantity::LowPulse, Quantity::HighPulse}) {
        if (quantityName(quantity) == name) {
            rule.quantity = quantity;
            known = true;
        }
    }
    if (!known) {
        invalid(text, "the quantity '" + std::string(name) + "' is not freq, duty, low or high");
    }

    std::string_view rest = text.substr(equals + 1);
    size_t plusMinus = rest.find("\u00b1");
    size_t signLength = std::string_view("\u00b1").size();
    if (plusMinus == std::string_view::npos) {
        plusMinus = rest.find("+-");
        signLength = 2;
    }
    if (plusMinus == std::string_view::npos) {
        invalid(text, "no tolerance (\u00b1 or +- followed by a number)");
    }

    std::string_view valueText = rest.substr(0, plusMinus);
    const auto value = takeNumber(valueText);
    if (!value) {
        invalid(text, "the value is not a number");
    }
    const Unit* valueUnit = findUnit(valueText);
    if (valueUnit == nullptr || valueUnit->family != unitFamily(rule.quantity)) {
        invalid(text, "the value needs a unit of " + std::string(name) + " (" +
                          (rule.quantity == Quantity::Frequency ? "Hz, kHz or MHz"
                           : rule.quantity == Quantity::Duty    ? "%"
                                                                : "s, ms, us or \u00b5s") +
                          ")");
    }
    const double expected = *value * valueUnit->scale;

    std::string_view toleranceText = rest.substr(plusMinus + signLength);
    const auto tolerance = takeNumber(toleranceText);
    if (!tolerance) {
        invalid(text, "the tolerance is not a number");
    }
    double margin = 0;
    if (toleranceText == "%") {
        margin = expected * *tolerance / 100.0;
    } else if (toleranceText.empty()) {
        margin = *tolerance * valueUnit->scale;
    } else if (const Unit* toleranceUnit = findUnit(toleranceText);
               toleranceUnit != nullptr && toleranceUnit->family == valueUnit->family) {
        margin = *tolerance * toleranceUnit->scale;
    } else {
        invalid(text, "the tolerance's unit '" + std::string(toleranceText) + "' does not fit");
    }
    rule.minimum = expected - margin;
    rule.maximum = expected + margin;
    return rule;
}

} // namespace brenlow::cli
