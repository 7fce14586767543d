/*
 * Builds each row as one string of padded columns and hands it to send(), so that a row goes out
 * whole and flushed. The column widths stand twice, as spaces in the header texts and as numbers
 * in the padding calls, and must change together. begin() belongs before the first write(), and
 * writeStatistics() after the last.
 */
#include "records/TableWriter.h"

#include "card/LinePins.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow {

namespace {

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
size_t columns(std::string_view text) {
    // A continuation byte has 10 as its top two bits: "µs" is the bytes C2 B5 73, of which B5 is
    // skipped, giving 2.
    size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Text as wide as the column or wider is appended whole, with no gap and no cut, and pushes the
// later columns right.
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
    // The longest results, such as "-1.234567891e-308", have 17 characters, so the buffer holds
    // them and `length` is what was really written.
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%.10g", *value);
    return std::string(text.data(), static_cast<size_t>(length));
}

class TableWriter final : public SampleWriter {
public:
    using SampleWriter::SampleWriter;

    void begin() override;
    void write(const Sample& sample) override;
    void writeStatistics(const std::vector<LineSummary>& lines) override;
};

void TableWriter::begin() {
    send("TIME                      CARD  LINE  PIN  DUTY     FREQUENCY    LOW     HIGH\n");
}

void TableWriter::write(const Sample& sample) {
    std::string line;
    // The padded columns take 73 characters (26+4+6+2+5+9+13+8); the rest is for the high pulse
    // and the newline.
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
    send(line);
}

void TableWriter::writeStatistics(const std::vector<LineSummary>& lines) {
    std::string block = "\nCARD  LINE  PIN  QUANTITY        SAMPLES  MISSING            MIN  "
                        "          MAX           MEAN         STDDEV  MAX DEVIATION\n";
    for (const LineSummary& summary : lines) {
        // Two rows a line, frequency first; both show the line's one sample count, while the
        // missing count is the quantity's own.
        for (const bool frequency : {true, false}) {
            const RunningStatistics& stats = frequency ? summary.frequencyHz : summary.dutyPercent;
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
    send(block);
}

} // namespace

// The writer keeps a reference to `out`, so the stream must outlive it.
std::unique_ptr<SampleWriter> makeTableWriter(std::ostream& out) {
    return std::make_unique<TableWriter>(out);
}

} // namespace brenlow
