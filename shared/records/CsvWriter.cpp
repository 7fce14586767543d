/*
 * Turns samples into CSV text: a header, a row for each sample and a closing statistics block,
 * each handed to send() as one string. The column choice made at construction picks the middle
 * fields of both header and row, so begin() and write() must change together. The number fields
 * that end a row come from a store kept per line, refilled only when one of the values changes.
 */
#include "records/CsvWriter.h"

#include "card/LinePins.h"
#include "records/CsvFields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow {

namespace {

// Each count brings its own leading comma, so the block follows the pin directly. The uint32_t{}
// gives the list one element type.
void appendCounts(std::string& row, const LineCounts& counts) {
    for (const uint32_t count :
         {counts.period, uint32_t{counts.lowPulse}, uint32_t{counts.highPulse},
          uint32_t{counts.dutyLow}, uint32_t{counts.dutyHigh}}) {
        row.push_back(',');
        row.append(std::to_string(count));
    }
}

// An empty field where there is no value.
void appendCsvNumber(std::string& row, std::optional<double> value) {
    if (value) {
        row.append(numberText(*value));
    }
}

// Bit for bit, so that -0 and 0 (whose texts differ) are not the same.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    // Two empty values match, and an empty one never matches a number. Comparing bits also makes a
    // NaN equal to itself, where == would refill the text at every sample.
    return a.has_value() == b.has_value() &&
           (!a || std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(*b));
}

class CsvWriter final : public SampleWriter {
public:
    CsvWriter(std::ostream& output, CsvColumns rowColumns)
        : SampleWriter(output)
        , columns(rowColumns) {}

    void begin() override;
    void write(const Sample& sample) override;
    void writeStatistics(const std::vector<LineSummary>& lines) override;

private:
    // The number fields of a line's last sample, with their leading commas.
    struct NumberFields {
        std::array<std::optional<double>, 4> values;
        std::string text;
    };

    // The reference holds only until the next call, which may refill the text or move the vector,
    // so write() copies it into the row at once.
    const std::string& numberFields(const Sample& sample);

    CsvColumns columns;
    // Kept from sample to sample, so that a row needs no allocation.
    std::string row;
    // Indexed by line number alone and grown on demand. Two cards sampled on the same line share a
    // slot, which costs refills but stays correct, since the values are compared.
    std::vector<NumberFields> lastNumbers;
};

void CsvWriter::begin() {
    std::string header = "time,card,line,pin,";
    header.append(columns == CsvColumns::Texts ? "duty,frequency,low,high"
                                               : "period,low_pulse,high_pulse,duty_low,duty_high");
    header.append(",duty_percent,frequency_hz,low_s,high_s\r\n");
    send(header);
}

// Commas go in by append: GCC 12 leaves push_back out of line in this
// function, a call for every field of every sample.
void CsvWriter::write(const Sample& sample) {
    row.clear();
    row.append(times.text(sample.time)).append(",");
    row.append(std::to_string(sample.card)).append(",");
    row.append(std::to_string(sample.line)).append(",");
    row.append(pinName(sample.line));
    if (columns == CsvColumns::Texts) {
        for (const std::string* text : {&sample.texts.dutyCycle, &sample.texts.frequency,
                                        &sample.texts.lowPulse, &sample.texts.highPulse}) {
            row.append(",");
            appendCsvField(row, *text);
        }
    } else {
        appendCounts(row, sample.counts);
    }
    // Starts with its own comma, even when the duty value is empty, so none is added here.
    row.append(numberFields(sample));
    row.append("\r\n");
    send(row);
}

// The names and the values are listed separately and must keep one order: frequency before duty,
// each with missing, min, max, mean, stddev, max_deviation. Without lines the block is still a
// blank line and a header row.
void CsvWriter::writeStatistics(const std::vector<LineSummary>& lines) {
    std::string block = "\r\ncard,line,pin,samples";
    for (const std::string_view quantity : {"frequency", "duty"}) {
        const std::string_view unit = quantity == "duty" ? "percent" : "hz";
        block.append(",").append(quantity).append("_missing");
        for (const std::string_view figure : {"min", "max", "mean", "stddev", "max_deviation"}) {
            block.append(",").append(quantity).append("_").append(figure).append("_").append(unit);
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
    send(block);
}

// The same numbers make the same text, so a steady line's numbers are
// written once, not at every sample: shortest round-trip texts are most of a
// row's cost.
const std::string& CsvWriter::numberFields(const Sample& sample) {
    const std::array<std::optional<double>, 4> values = {sample.dutyPercent, sample.frequencyHz,
                                                         sample.lowSeconds, sample.highSeconds};
    // The line must not be negative: the cast would make it a huge index.
    const auto line = static_cast<size_t>(sample.line);
    if (line >= lastNumbers.size()) {
        lastNumbers.resize(line + 1);
    }
    NumberFields& fields = lastNumbers[line];
    // A filled text holds at least its four commas, so an empty one marks a slot not used yet.
    if (fields.text.empty() ||
        !std::equal(values.begin(), values.end(), fields.values.begin(), sameNumber)) {
        fields.values = values;
        fields.text.clear();
        // Duty 50, frequency 1000 and two pulses of 0.0005 s give ",50,1000,0.0005,0.0005";
        // without duty and frequency the text starts with three commas.
        for (const std::optional<double>& value : values) {
            fields.text.push_back(',');
            appendCsvNumber(fields.text, value);
        }
    }
    return fields.text;
}

} // namespace

std::unique_ptr<SampleWriter> makeCsvWriter(std::ostream& out, CsvColumns columns) {
    return std::make_unique<CsvWriter>(out, columns);
}

std::unique_ptr<SampleWriter> makeCsvWriter(std::ostream& out) {
    return makeCsvWriter(out, CsvColumns::Texts);
}

} // namespace brenlow
