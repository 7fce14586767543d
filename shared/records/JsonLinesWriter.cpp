/*
 * Writes each sample, and later each line's statistics, as a JSON object on a line of its own.
 * Both kinds are built key by key in an ordered object, so keys come out in the order they are
 * assigned, and a "type" key placed first tells them apart. Samples are sent one by one, the
 * statistics together.
 */
#include "records/JsonLinesWriter.h"

#include "card/LinePins.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace brenlow {

namespace {

using Json = nlohmann::ordered_json;

// A missing value becomes null rather than a left-out key, so every object of a kind has the same
// keys.
Json jsonNumber(std::optional<double> value) {
    return value ? Json(*value) : Json(nullptr);
}

// Before the first value, count is 0 and the five figures are null; missing still tells how many
// samples had none.
Json jsonStatistics(const RunningStatistics& stats) {
    Json object;
    object["count"] = stats.count();
    object["missing"] = stats.missing();
    object["min"] = jsonNumber(stats.minimum());
    object["max"] = jsonNumber(stats.maximum());
    object["mean"] = jsonNumber(stats.mean());
    object["stddev"] = jsonNumber(stats.standardDeviation());
    object["max_deviation"] = jsonNumber(stats.largestDeviation());
    return object;
}

class JsonLinesWriter final : public SampleWriter {
public:
    using SampleWriter::SampleWriter;

    void begin() override {}
    void write(const Sample& sample) override;
    void writeStatistics(const std::vector<LineSummary>& lines) override;
};

void JsonLinesWriter::write(const Sample& sample) {
    Json object;
    object["type"] = "sample";
    object["time"] = times.text(sample.time);
    object["t"] = sample.secondsSinceStart;
    object["card"] = sample.card;
    object["line"] = sample.line;
    object["pin"] = pinName(sample.line);
    object["duty"] = sample.texts.dutyCycle;
    object["frequency"] = sample.texts.frequency;
    object["low"] = sample.texts.lowPulse;
    object["high"] = sample.texts.highPulse;
    object["duty_percent"] = jsonNumber(sample.dutyPercent);
    object["frequency_hz"] = jsonNumber(sample.frequencyHz);
    // The pulse times are plain doubles in a sample, so they need no null case.
    object["low_s"] = sample.lowSeconds;
    object["high_s"] = sample.highSeconds;
    // dump() without an indent puts no line breaks in the object, and the newline goes out in the
    // same send.
    send(object.dump() + "\n");
}

void JsonLinesWriter::writeStatistics(const std::vector<LineSummary>& lines) {
    std::string block;
    for (const LineSummary& summary : lines) {
        Json object;
        object["type"] = "stats";
        object["card"] = summary.card;
        object["line"] = summary.line;
        object["pin"] = pinName(summary.line);
        object["samples"] = summary.samples;
        object["frequency_hz"] = jsonStatistics(summary.frequencyHz);
        object["duty_percent"] = jsonStatistics(summary.dutyPercent);
        block.append(object.dump()).push_back('\n');
    }
    send(block);
}

} // namespace

std::unique_ptr<SampleWriter> makeJsonLinesWriter(std::ostream& out) {
    return std::make_unique<JsonLinesWriter>(out);
}

} // namespace brenlow
