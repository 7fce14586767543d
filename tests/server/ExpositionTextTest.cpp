// The exposition text's values and label sets against prometheus-cpp's
// serializer, which wrote them before: every value reads back as its double,
// in the library's bytes wherever those read back and were no longer than
// needed, and label values are escaped alike.
#include "server/ExpositionText.h"

#include "card/LineCounts.h"

#include <prometheus/text_serializer.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using brenlow::server::appendValue;
using brenlow::server::labelSet;

std::string valueText(double value) {
    std::string text;
    appendValue(text, value);
    return text;
}

// The library's text of each value, one serialization for all of them.
std::vector<std::string> libraryTexts(const std::vector<double>& values) {
    prometheus::MetricFamily family{
        .name = "v", .help = "", .type = prometheus::MetricType::Gauge, .metric = {}};
    for (const double value : values) {
        prometheus::ClientMetric metric;
        metric.gauge.value = value;
        family.metric.push_back(metric);
    }
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, {family});
    std::vector<std::string> texts;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("v ")) {
            texts.push_back(line.substr(2));
        }
    }
    return texts;
}

// The significant digits of a decimal text, without sign, point, exponent,
// leading or trailing zeros.
std::string significantDigits(std::string_view text) {
    text = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
            digits += c;
        }
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    return digits;
}

// The digits of to_chars' shortest round trip, the closest of the shortest.
std::string shortestDigits(double value) {
    std::array<char, 32> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    return significantDigits(std::string_view(text.data(), written.ptr));
}

bool readsBackAs(const std::string& text, double value) {
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::bit_cast<uint64_t>(read) == std::bit_cast<uint64_t>(value);
}

// What the library's texts of some values were, beside the shortest ones.
struct Comparison {
    // Texts that did not read back as their double (%.16g cut a digit).
    int lossy = 0;
    // Texts that read back, in more digits than the shortest.
    int longer = 0;
};

// Every value reads back exactly, in the digits of to_chars' shortest text
// (its own texts take shortcuts). Where the library's text read back too,
// the text is the library's, or shorter: the library's 16 digits round
// correctly, so a shortest text of as many characters is the same one.
Comparison compareWithTheLibrary(const std::vector<double>& values) {
    const std::vector<std::string> library = libraryTexts(values);
    EXPECT_EQ(library.size(), values.size());
    Comparison comparison;
    int failures = 0;
    for (std::size_t i = 0; i < values.size() && i < library.size() && failures < 10; ++i) {
        const std::string text = valueText(values[i]);
        const bool libraryExact = readsBackAs(library[i], values[i]);
        comparison.lossy += libraryExact ? 0 : 1;
        comparison.longer += libraryExact && text.size() < library[i].size() ? 1 : 0;
        const bool ok = readsBackAs(text, values[i]) &&
                        significantDigits(text) == shortestDigits(values[i]) &&
                        (!libraryExact || text == library[i] || text.size() < library[i].size());
        EXPECT_TRUE(ok) << std::hexfloat << values[i] << ": " << text << " (library " << library[i]
                        << ")";
        failures += ok ? 0 : 1;
    }
    return comparison;
}

void record(const Comparison& comparison) {
    testing::Test::RecordProperty("library_texts_that_did_not_read_back", comparison.lossy);
    testing::Test::RecordProperty("library_texts_longer_than_the_shortest", comparison.longer);
}

std::mt19937_64& generator() {
    static std::mt19937_64 engine(0x3E7A'5C0A'9E17ULL);
    return engine;
}

TEST(ExpositionValue, EveryPulseDurationAsTheLibraryWroteIt) {
    std::vector<double> values;
    for (uint32_t count = 0; count <= 0xFFFF; ++count) {
        values.push_back(brenlow::pulseSeconds(static_cast<uint16_t>(count)));
    }
    const Comparison comparison = compareWithTheLibrary(values);
    record(comparison);
    // Every pulse duration read back: only lengths changed ("0.00064" for
    // "0.0006400000000000001").
    EXPECT_EQ(comparison.lossy, 0);
    EXPECT_EQ(valueText(brenlow::pulseSeconds(80)), "0.00064");
}

TEST(ExpositionValue, FrequenciesAsTheLibraryWroteThem) {
    std::vector<double> values;
    for (uint32_t ticks = 1; ticks <= 200000; ++ticks) {
        values.push_back(brenlow::frequencyOfPeriod(ticks));
    }
    std::uniform_int_distribution<uint32_t> period(1, std::numeric_limits<uint32_t>::max());
    for (int i = 0; i < 100000; ++i) {
        values.push_back(brenlow::frequencyOfPeriod(period(generator())));
    }
    const Comparison comparison = compareWithTheLibrary(values);
    record(comparison);
    // 125 MHz / 3 is one: %.16g cut its last digit.
    EXPECT_GT(comparison.lossy, 0);
    EXPECT_EQ(valueText(brenlow::frequencyOfPeriod(3)), "41666666.666666664");
}

TEST(ExpositionValue, DutyCyclesAsTheLibraryWroteThem) {
    std::vector<double> values;
    for (uint16_t low = 0; low < 300; ++low) {
        for (uint16_t high = 1; high < 300; ++high) {
            values.push_back(*brenlow::dutyCycleRatio(low, high));
        }
    }
    std::uniform_int_distribution<uint32_t> count(0, 0xFFFF);
    for (int i = 0; i < 100000; ++i) {
        const auto high = static_cast<uint16_t>(std::max<uint32_t>(1, count(generator())));
        values.push_back(*brenlow::dutyCycleRatio(static_cast<uint16_t>(count(generator())), high));
    }
    record(compareWithTheLibrary(values));
}

// Doubles of every magnitude, denormals too ("5e-324", which the library
// wrote "4.940656458412465e-324").
TEST(ExpositionValue, AnyDoubleReadsBackExactly) {
    std::vector<double> values;
    while (values.size() < 200000) {
        const double value = std::bit_cast<double>(generator()());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    std::uniform_real_distribution<double> seconds(0, 4e9);
    for (int i = 0; i < 50000; ++i) {
        values.push_back(seconds(generator()));
    }
    record(compareWithTheLibrary(values));
}

// Whole millionths of every size up to 2^32 and beyond, and their
// neighbouring doubles, which are none: the shortcut for millionths gives
// to_chars' digits, and those beside them take the long way.
TEST(ExpositionValue, MillionthsAndTheirNeighbours) {
    std::vector<double> values;
    std::uniform_int_distribution<uint64_t> millionths(1, uint64_t{1} << 53);
    for (int i = 0; i < 60000; ++i) {
        // Spread over every magnitude: m shifted right by 0 to 52 bits.
        const uint64_t m = std::max<uint64_t>(1, millionths(generator()) >> (i % 53));
        const double value = static_cast<double>(m) / 1e6;
        for (const double near :
             {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)}) {
            values.push_back(near);
        }
    }
    for (const double limit : {4294967296.0, 4294967295.999999, 1e9, 999999999.999999}) {
        values.push_back(limit);
        values.push_back(std::nextafter(limit, 0.0));
        values.push_back(std::nextafter(limit, 1e300));
    }
    record(compareWithTheLibrary(values));
}

struct ValueRow {
    const char* name;
    double value;
    const char* text;
};

TEST(ExpositionValue, FormsOfTheFormat) {
    const ValueRow rows[] = {
        {"Zero", 0.0, "0"},
        {"NegativeZero", -0.0, "-0"},
        {"One", 1.0, "1"},
        {"Negative", -2.5, "-2.5"},
        {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {"PlusInfinity", std::numeric_limits<double>::infinity(), "+Inf"},
        {"MinusInfinity", -std::numeric_limits<double>::infinity(), "-Inf"},
        {"LargestPositionalInteger", 9999999999999998.0, "9999999999999998"},
        {"TenToSixteen", 1e16, "1e+16"},
        {"TenToFifteen", 1e15, "1000000000000000"},
        {"LargeNonInteger", 123456789012345678.0, "1.2345678901234568e+17"},
        {"SmallestPositional", 0.0001, "0.0001"},
        {"BelowPositional", 0.00001, "1e-05"},
        {"PulseStep", 8e-6, "8e-06"},
        {"SmallestDenormal", 5e-324, "5e-324"},
        {"Largest", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {"TenthPlusFifth", 0.1 + 0.2, "0.30000000000000004"},
        {"StartTime", 1712345678.12, "1712345678.12"},
    };
    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valueText(row.value), row.text);
    }
}

std::string libraryLabelLine(const std::string& value) {
    prometheus::ClientMetric metric;
    metric.label = {{"name", value}, {"card", "0"}};
    metric.gauge.value = 1;
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(
        out,
        {{.name = "m", .help = "", .type = prometheus::MetricType::Gauge, .metric = {metric}}});
    const std::string text = out.str();
    return text.substr(text.find("\nm{") + 1);
}

// Backslash, double quote and line feed escaped, every other byte as it is,
// as the library wrote label values.
TEST(ExpositionLabels, EscapedAsTheLibraryEscapedThem) {
    std::vector<std::string> values = {
        "",          "plain", "A \"B\" C:\\D\nE",      "\\\\\"\"\n\n",
        "tab\there", "\r\n",  "\xC3\xA4 \xE2\x82\xAC", "}{,=",
        "trailing\\"};
    std::uniform_int_distribution<int> byte(1, 255);
    for (int i = 0; i < 2000; ++i) {
        std::string value;
        for (int length = i % 13; length > 0; --length) {
            value += static_cast<char>(byte(generator()));
        }
        values.push_back(value);
    }
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        brenlow::server::ExpositionText text;
        text.sample("m", labelSet({{"name", value}, {"card", "0"}}), 1);
        EXPECT_EQ(text.text(), libraryLabelLine(value));
    }
}

TEST(ExpositionLabels, NoLabelsNoBraces) {
    EXPECT_EQ(labelSet({}), "");
    brenlow::server::ExpositionText text;
    text.sample("m", labelSet({}), 2);
    EXPECT_EQ(text.text(), "m 2\n");
}

// The format's docstring escapes, which the library did not apply; no HELP
// of the server has either character.
TEST(ExpositionFamily, HelpEscapesBackslashAndLineFeed) {
    const brenlow::server::FamilyHead head("m", "a\\b\nc \"d\"",
                                           brenlow::server::MetricType::Counter);
    EXPECT_EQ(head.lines, "# HELP m a\\\\b\\nc \"d\"\n# TYPE m counter\n");
    brenlow::server::ExpositionText text;
    text.family(head);
    text.sample(head.name, {}, 3);
    EXPECT_EQ(text.text(), head.lines + "m 3\n");
}

} // namespace
