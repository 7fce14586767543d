#include "server/ExpositionText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace brenlow::server {

namespace {

// %.16g writes positional notation for decimal exponents from -4 to 15 and
// d.ddde+XX beyond; the same layout keeps the old texts.
constexpr int kSmallestPositionalExponent = -4;
constexpr int kPositionalExponentLimit = 16;

// Every integer below this is a double exactly and positional in that layout.
constexpr double kExactIntegerLimit = 1e16;

// Appends text with each of the escaped characters after a backslash, line
// feed as "\n"; quote: whether a double quote is escaped too. The runs
// between them, most texts whole, are appended at once.
void appendEscaped(std::string& out, std::string_view text, bool quote) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\' || c == '\n' || (quote && c == '"')) {
            out.append(text.data() + run, at - run);
            out += '\\';
            out += c == '\n' ? 'n' : c;
            run = at + 1;
        }
    }
    out.append(text.data() + run, text.size() - run);
}

void appendType(std::string& out, MetricType type) {
    out += type == MetricType::Counter ? "counter" : "gauge";
}

// A finite magnitude as its shortest decimal that reads back as it: the significant digits, without
// leading or trailing zeros, and the decimal exponent of the first (magnitude = d.ddd x
// 10^exponent).
struct ShortestDigits {
    std::array<char, 24> digits{};
    std::size_t count = 0;
    int exponent = 0;

    std::string_view text() const { return {digits.data(), count}; }
};

// A magnitude below 2^32 that is a whole number m of millionths (m / 10^6
// gives it back) reads back from the decimal m x 10^-6, for that division
// of two exact doubles rounds once, as reading the text does. No other
// decimal of as few digits reads back as it: one that does lies within an
// ulp of that decimal, less than 2^-20 here, so off the grid of millionths,
// and then holds more digits. Pulse durations, most duty cycles, CPU and
// start times are such, and cost a fraction of to_chars.
bool millionthsDigits(double magnitude, ShortestDigits& shortest) {
    constexpr int kDecimals = 6;
    constexpr double kMillion = 1e6;
    constexpr double kLimit = 4294967296.0; // 2^32
    if (!(magnitude < kLimit)) {
        return false;
    }
    // The product may be off the whole number by its rounding.
    const double scaled = std::round(magnitude * kMillion);
    if (scaled == 0 || scaled / kMillion != magnitude) {
        return false;
    }
    const auto written =
        std::to_chars(shortest.digits.data(), shortest.digits.data() + shortest.digits.size(),
                      static_cast<uint64_t>(scaled));
    const auto length = static_cast<std::size_t>(written.ptr - shortest.digits.data());
    shortest.exponent = static_cast<int>(length) - 1 - kDecimals;
    shortest.count = length;
    while (shortest.digits[shortest.count - 1] == '0') {
        --shortest.count;
    }
    return true;
}

// Any other: to_chars' shortest round trip, d.ddde+XX taken apart.
ShortestDigits toCharsDigits(double magnitude) {
    std::array<char, 32> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::scientific);
    const std::string_view scientific(buffer.data(),
                                      static_cast<std::size_t>(written.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    ShortestDigits shortest;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') {
            shortest.digits[shortest.count++] = c;
        }
    }
    std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(),
                    shortest.exponent);
    if (scientific[e + 1] == '-') {
        shortest.exponent = -shortest.exponent;
    }
    return shortest;
}

// The digits as %.16g lays them out: positional for exponents from -4 to
// 15, d.ddde+XX (at least two exponent digits) beyond.
void appendLaidOut(std::string& out, bool negative, const ShortestDigits& shortest) {
    if (negative) {
        out += '-';
    }
    const std::string_view digits = shortest.text();
    const int exponent = shortest.exponent;
    if (exponent < kSmallestPositionalExponent || exponent >= kPositionalExponentLimit) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out += '0';
        }
        std::array<char, 8> text{};
        out.append(text.data(),
                   std::to_chars(text.data(), text.data() + text.size(), magnitude).ptr);
        return;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        out += digits;
        out.append(integerDigits - digits.size(), '0');
        return;
    }
    out += digits.substr(0, integerDigits);
    out += '.';
    out += digits.substr(integerDigits);
}

} // namespace

std::string labelSet(std::initializer_list<Label> labels) {
    std::string set;
    if (labels.size() == 0) {
        return set;
    }
    set += '{';
    for (const auto& [name, value] : labels) {
        if (set.size() > 1) {
            set += ',';
        }
        set += name;
        set += "=\"";
        appendEscaped(set, value, true);
        set += '"';
    }
    set += '}';
    return set;
}

void appendValue(std::string& text, double value) {
    if (std::isnan(value)) {
        text += "NaN";
    } else if (std::isinf(value)) {
        text += value < 0 ? "-Inf" : "+Inf";
    } else if (std::fabs(value) < kExactIntegerLimit && value == std::trunc(value) &&
               !(value == 0 && std::signbit(value))) {
        std::array<char, 24> buffer{};
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                           static_cast<int64_t>(value));
        text.append(buffer.data(), written.ptr);
    } else {
        const double magnitude = std::fabs(value);
        ShortestDigits shortest;
        if (magnitude == 0 || !millionthsDigits(magnitude, shortest)) {
            shortest = toCharsDigits(magnitude);
        }
        appendLaidOut(text, std::signbit(value), shortest);
    }
}

ExpositionText::ExpositionText(std::size_t expectedBytes) {
    // A little more: the next scrape's values may have more digits.
    written.reserve(expectedBytes + expectedBytes / 16);
}

FamilyHead::FamilyHead(std::string_view familyName, std::string_view help, MetricType type)
    : name(familyName) {
    lines += "# HELP ";
    lines += name;
    lines += ' ';
    appendEscaped(lines, help, false);
    lines += "\n# TYPE ";
    lines += name;
    lines += ' ';
    appendType(lines, type);
    lines += '\n';
}

void ExpositionText::family(const FamilyHead& head) {
    written += head.lines;
}

void ExpositionText::sample(std::string_view name, std::string_view labels, double value) {
    written += name;
    written += labels;
    written += ' ';
    appendValue(written, value);
    written += '\n';
}

} // namespace brenlow::server
