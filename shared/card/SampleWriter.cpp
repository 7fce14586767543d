#include "card/SampleWriter.h"

#include "card/LinePins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace brenlow {

namespace {

using Json = nlohmann::ordered_json;

void writeAndFlush(std::ostream& out, const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

// --- Table ------------------------------------------------------------------

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
size_t columns(std::string_view text) {
    size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

void padLeft(std::string& line, std::string_view text, size_t width) {
    const size_t used = columns(text);
    if (used < width) {
        line.append(width - used, ' ');
    }
    line.append(text);
}

void padRight(std::string& line, std::string_view text, size_t width) {
    line.append(text);
    const size_t used = columns(text);
    if (used < width) {
        line.append(width - used, ' ');
    }
}

// Ten significant digits: enough for a person, and no exponent for the
// values a line can show.
std::string shortNumber(std::optional<double> value) {
    if (!value) {
        return "-";
    }
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%.10g", *value);
    return std::string(text.data(), static_cast<size_t>(length));
}

class TableWriter final : public SampleWriter {
public:
    using SampleWriter::SampleWriter;

    void begin() override {
        writeAndFlush(out,
                      "TIME                      CARD  LINE  PIN  DUTY     FREQUENCY    LOW     "
                      "HIGH\n");
    }

    void write(const Sample& sample) override {
        std::string line;
        line.reserve(96);
        padRight(line, times.text(sample.time), 26);
        padLeft(line, std::to_string(sample.card), 4);
        padLeft(line, std::to_string(sample.line), 6);
        line.append("  ");
        padRight(line, pinName(sample.line), 5);
        padRight(line, sample.texts.dutyCycle, 9);
        padRight(line, sample.texts.frequency, 13);
        padRight(line, sample.texts.lowPulse, 8);
        line.append(sample.texts.highPulse);
        line.push_back('\n');
        writeAndFlush(out, line);
    }

    void writeStatistics(const std::vector<LineSummary>& lines) override {
        std::string block = "\nCARD  LINE  PIN  QUANTITY        SAMPLES  MISSING            MIN  "
                            "          MAX           MEAN         STDDEV  MAX DEVIATION\n";
        for (const LineSummary& summary : lines) {
            for (const bool frequency : {true, false}) {
                const RunningStatistics& stats =
                    frequency ? summary.frequencyHz : summary.dutyPercent;
                padLeft(block, std::to_string(summary.card), 4);
                padLeft(block, std::to_string(summary.line), 6);
                block.append("  ");
                padRight(block, pinName(summary.line), 5);
                padRight(block, frequency ? "frequency (Hz)" : "duty (%)", 14);
                padLeft(block, std::to_string(summary.samples), 9);
                padLeft(block, std::to_string(stats.missing()), 9);
                for (const auto value : {stats.minimum(), stats.maximum(), stats.mean(),
                                         stats.standardDeviation(), stats.largestDeviation()}) {
                    padLeft(block, shortNumber(value), 15);
                }
                block.push_back('\n');
            }
        }
        writeAndFlush(out, block);
    }
};

// --- CSV --------------------------------------------------------------------

void appendCsvField(std::string& row, std::string_view field) {
    // A plain loop: find_first_of searches the four characters for every one
    // of the field's, and this runs for four fields of every sample.
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(field.begin(), field.end(), special)) {
        row.append(field);
        return;
    }
    row.push_back('"');
    for (const char c : field) {
        if (c == '"') {
            row.push_back('"');
        }
        row.push_back(c);
    }
    row.push_back('"');
}

// An empty field where there is no value.
void appendCsvNumber(std::string& row, std::optional<double> value) {
    if (value) {
        row.append(numberText(*value));
    }
}

// Bit for bit, so that -0 and 0 (whose texts differ) are not the same.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() &&
           (!a || std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(*b));
}

class CsvWriter final : public SampleWriter {
public:
    using SampleWriter::SampleWriter;

    void begin() override {
        writeAndFlush(out, "time,card,line,pin,duty,frequency,low,high,duty_percent,frequency_hz,"
                           "low_s,high_s\r\n");
    }

    void write(const Sample& sample) override {
        row.clear();
        row.append(times.text(sample.time)).push_back(',');
        row.append(std::to_string(sample.card)).push_back(',');
        row.append(std::to_string(sample.line)).push_back(',');
        row.append(pinName(sample.line));
        for (const std::string* text : {&sample.texts.dutyCycle, &sample.texts.frequency,
                                        &sample.texts.lowPulse, &sample.texts.highPulse}) {
            row.push_back(',');
            appendCsvField(row, *text);
        }
        row.append(numberFields(sample));
        row.append("\r\n");
        writeAndFlush(out, row);
    }

    void writeStatistics(const std::vector<LineSummary>& lines) override {
        std::string block = "\r\ncard,line,pin,samples";
        for (const std::string_view quantity : {"frequency", "duty"}) {
            const std::string_view unit = quantity == "duty" ? "percent" : "hz";
            block.append(",").append(quantity).append("_missing");
            for (const std::string_view figure :
                 {"min", "max", "mean", "stddev", "max_deviation"}) {
                block.append(",").append(quantity).append("_").append(figure).append("_").append(
                    unit);
            }
        }
        block.append("\r\n");
        for (const LineSummary& summary : lines) {
            block.append(std::to_string(summary.card)).push_back(',');
            block.append(std::to_string(summary.line)).push_back(',');
            block.append(pinName(summary.line)).push_back(',');
            block.append(std::to_string(summary.samples));
            for (const RunningStatistics* stats : {&summary.frequencyHz, &summary.dutyPercent}) {
                block.append(",").append(std::to_string(stats->missing()));
                for (const auto value : {stats->minimum(), stats->maximum(), stats->mean(),
                                         stats->standardDeviation(), stats->largestDeviation()}) {
                    block.push_back(',');
                    appendCsvNumber(block, value);
                }
            }
            block.append("\r\n");
        }
        writeAndFlush(out, block);
    }

private:
    // The number fields of a line's last sample, with their leading commas.
    struct NumberFields {
        std::array<std::optional<double>, 4> values;
        std::string text;
    };

    // The same numbers make the same text, so a steady line's numbers are
    // written once, not at every sample: shortest round-trip texts are most
    // of a row's cost.
    const std::string& numberFields(const Sample& sample) {
        const std::array<std::optional<double>, 4> values = {sample.dutyPercent, sample.frequencyHz,
                                                             sample.lowSeconds, sample.highSeconds};
        const auto line = static_cast<size_t>(sample.line);
        if (line >= lastNumbers.size()) {
            lastNumbers.resize(line + 1);
        }
        NumberFields& fields = lastNumbers[line];
        if (fields.text.empty() ||
            !std::equal(values.begin(), values.end(), fields.values.begin(), sameNumber)) {
            fields.values = values;
            fields.text.clear();
            for (const std::optional<double>& value : values) {
                fields.text.push_back(',');
                appendCsvNumber(fields.text, value);
            }
        }
        return fields.text;
    }

    // Kept from sample to sample, so that a row needs no allocation.
    std::string row;
    std::vector<NumberFields> lastNumbers;
};

// --- JSON Lines -------------------------------------------------------------

Json jsonNumber(std::optional<double> value) {
    return value ? Json(*value) : Json(nullptr);
}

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

    void write(const Sample& sample) override {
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
        object["low_s"] = sample.lowSeconds;
        object["high_s"] = sample.highSeconds;
        writeAndFlush(out, object.dump() + "\n");
    }

    void writeStatistics(const std::vector<LineSummary>& lines) override {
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
        writeAndFlush(out, block);
    }
};

} // namespace

std::unique_ptr<SampleWriter> makeSampleWriter(OutputFormat format, std::ostream& out) {
    switch (format) {
    case OutputFormat::Table:
        return std::make_unique<TableWriter>(out);
    case OutputFormat::Csv:
        return std::make_unique<CsvWriter>(out);
    case OutputFormat::JsonLines:
        break;
    }
    return std::make_unique<JsonLinesWriter>(out);
}

} // namespace brenlow
