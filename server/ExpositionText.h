// Prometheus' text exposition format (version 0.0.4), written straight into
// one string: a family's HELP and TYPE lines, then its samples, each a name,
// its label set and a value. Label values are escaped as prometheus-cpp's
// serializer escapes them (backslash, double quote, line feed), HELP texts as
// the format escapes docstrings (backslash, line feed). Values are the
// shortest decimal that reads back as the same double, in the layout of
// printf's %.16g that the serializer used: a value whose 16 digits were its
// shortest text keeps its bytes, one they wrote longer is shorter
// ("0.00064"), and one they cut short, so that it read back as another
// double, now reads back as itself ("41666666.666666664").
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brenlow::server {

// The Content-Type of the text.
inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

enum class MetricType { Gauge, Counter };

// A label's name (a Prometheus label name: no escaping) and its value (any
// bytes, escaped).
using Label = std::pair<std::string_view, std::string_view>;

// "{name=\"value\",...}" with each value escaped; empty for no labels. A set
// made once serves every sample that carries it.
std::string labelSet(std::initializer_list<Label> labels);

// The shortest decimal text that reads back as value ("0.25", "1e-07",
// "41666666.666666664"); "NaN", "+Inf" and "-Inf" as the format spells them.
// Appended to text.
void appendValue(std::string& text, double value);

// A family's name and its HELP and TYPE lines, made once for every scrape.
struct FamilyHead {
    FamilyHead(std::string_view familyName, std::string_view help, MetricType type);

    std::string name;
    // "# HELP name help\n# TYPE name type\n"
    std::string lines;
};

class ExpositionText {
public:
    // Room for a text of about this many bytes, so that a scrape that
    // writes as much as the one before grows its string once.
    explicit ExpositionText(std::size_t expectedBytes = 0);

    // The family's HELP and TYPE lines; its samples follow.
    void family(const FamilyHead& head);

    // "name{labels} value"; labels as labelSet makes them.
    void sample(std::string_view name, std::string_view labels, double value);

    const std::string& text() const { return written; }
    std::string take() { return std::move(written); }

private:
    std::string written;
};

} // namespace brenlow::server
