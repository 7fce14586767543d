/*
 * Checks the path from raw line counts to written output: counts become a Sample holding rounded
 * texts and unrounded numbers, and a writer puts it out as CSV, JSON Lines or a table. A
 * LineSummary gathers samples for the statistics that the same writers print. A quantity without a
 * reading stays distinct from zero throughout, as an empty optional, an empty CSV field or a JSON
 * null. Times are fixed and streams are held in memory, so whole outputs can be compared byte for
 * byte.
 */
#include "records/FieldTexts.h"
#include "records/Sample.h"
#include "records/SampleFormats.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace brenlow;
using brenlow::LineCounts;
using brenlow::lineReadingTexts;

// 2024-05-01T12:00:00.000Z
const std::chrono::system_clock::time_point kNoon{std::chrono::seconds(1714564800)};

// Overwrites both time fields after makeSample, so the output does not depend on when the test
// runs: an offset of 1500 ms gives 12:00:01.500 and 1.5 seconds since the start. The card is
// always 0.
Sample sampleOf(int line, const LineCounts& counts, std::chrono::milliseconds after = {}) {
    Sample sample = makeSample(0, line, counts, lineReadingTexts(counts, "."));
    sample.time = kNoon + after;
    sample.secondsSinceStart = std::chrono::duration<double>(after).count();
    return sample;
}

TEST(Sample, NumbersBehindTheTexts) {
    // Line 1 of the default simulated card: 66.67%, 41.667 MHz, 8µs, 16µs.
    const Sample sample =
        sampleOf(1, {.period = 3, .lowPulse = 1, .highPulse = 2, .dutyLow = 1, .dutyHigh = 2});
    EXPECT_EQ(sample.texts.dutyCycle, "66.67%");
    EXPECT_EQ(sample.texts.frequency, "41.667 MHz");
    EXPECT_EQ(sample.texts.lowPulse, "8µs");
    EXPECT_EQ(sample.texts.highPulse, "16µs");
    // Compared with a small tolerance, because 2 / 3 x 100 and 200 / 3 can differ in the last bit;
    // the CSV tests below show the former as 66.66666666666666.
    EXPECT_DOUBLE_EQ(*sample.dutyPercent, 200.0 / 3.0);
    // Exact, where the text rounds.
    EXPECT_EQ(*sample.frequencyHz, 125e6 / 3.0);
    EXPECT_EQ(sample.lowSeconds, 8e-6);
    EXPECT_EQ(sample.highSeconds, 16e-6);
}

// A period of 0 leaves no frequency, and a high duty count of 0 leaves no duty even though the low
// one is 5. The pulses still count: 65535 steps of 8 µs are 0.52428 s, which the text shortens to
// 524ms.
TEST(Sample, NoReadingHasNoNumber) {
    const Sample sample =
        sampleOf(0, {.period = 0, .lowPulse = 0, .highPulse = 65535, .dutyLow = 5, .dutyHigh = 0});
    EXPECT_EQ(sample.texts.dutyCycle, "- -");
    EXPECT_EQ(sample.texts.frequency, "- -");
    EXPECT_FALSE(sample.dutyPercent);
    EXPECT_FALSE(sample.frequencyHz);
    EXPECT_EQ(sample.texts.highPulse, "524ms");
    EXPECT_EQ(sample.highSeconds, 0.52428);
}

TEST(Sample, IsoTimeInUtcWithMilliseconds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(isoTime(kNoon), "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(isoTime(kNoon + milliseconds(7)), "2024-05-01T12:00:00.007Z");
    // Rounded down, never up into the next second.
    EXPECT_EQ(isoTime(kNoon + std::chrono::microseconds(999999)), "2024-05-01T12:00:00.999Z");
    // The cached second is replaced when the second changes.
    IsoTimeText text;
    EXPECT_EQ(text.text(kNoon + milliseconds(999)), "2024-05-01T12:00:00.999Z");
    // Exactly one day and 12 ms after noon, so the time of day matches the cached second but the
    // date does not; a cache that compared only the clock time would fail here.
    EXPECT_EQ(text.text(kNoon + milliseconds(86400 * 1000 + 12)), "2024-05-02T12:00:00.012Z");
    EXPECT_EQ(isoTime(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(SampleWriter, JsonLinesAreValidJsonWithNulls) {
    std::ostringstream out;
    const auto writer = makeSampleWriter(OutputFormat::JsonLines, out);
    writer->begin();
    writer->write(
        sampleOf(9, {.period = 0, .lowPulse = 125, .highPulse = 126, .dutyLow = 0, .dutyHigh = 0},
                 std::chrono::milliseconds(1500)));
    // parse accepts one value and throws on anything left over, so begin must write no header for
    // this format. The two pulses lie on either side of a change of unit: 125 steps are 1000µs,
    // while 126 steps, 1.008 ms, read 1ms and keep their precision only in the number.
    const auto object = nlohmann::json::parse(out.str());
    EXPECT_EQ(object["type"], "sample");
    EXPECT_EQ(object["time"], "2024-05-01T12:00:01.500Z");
    EXPECT_EQ(object["t"], 1.5);
    EXPECT_EQ(object["pin"], "B1");
    EXPECT_EQ(object["low"], "1000µs");
    EXPECT_EQ(object["high"], "1ms");
    EXPECT_TRUE(object["duty_percent"].is_null());
    EXPECT_TRUE(object["frequency_hz"].is_null());
    EXPECT_EQ(object["low_s"], 0.001);
    EXPECT_EQ(object["high_s"], 0.001008);
}

// Periods of 1250 and 1300 give 100000 and about 96153.85 Hz, and the third sample has no reading,
// so samples is 3 but only two values enter the figures. The deviation divides by n - 1: 3846.15 /
// sqrt(2) = 2719.64. The largest deviation is signed and measured from the first value, not from
// the mean, which would give half as much.
TEST(SampleWriter, StatisticsInEachFormat) {
    LineSummary summary;
    summary.line = 20;
    summary.add(sampleOf(
        20, {.period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1}));
    summary.add(sampleOf(
        20, {.period = 1300, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1}));
    summary.add(
        sampleOf(20, {.period = 0, .lowPulse = 0, .highPulse = 0, .dutyLow = 0, .dutyHigh = 0}));

    std::ostringstream csv;
    makeSampleWriter(OutputFormat::Csv, csv)->writeStatistics({summary});
    // The statistics open with an empty line that sets them apart from sample rows above. CSV ends
    // its lines with CRLF and keeps full precision, where the table uses a bare newline and ten
    // significant digits.
    EXPECT_EQ(csv.str(), "\r\ncard,line,pin,samples,frequency_missing,frequency_min_hz,"
                         "frequency_max_hz,frequency_mean_hz,frequency_stddev_hz,"
                         "frequency_max_deviation_hz,duty_missing,duty_min_percent,"
                         "duty_max_percent,duty_mean_percent,duty_stddev_percent,"
                         "duty_max_deviation_percent\r\n"
                         "0,20,C4,3,1,96153.84615384616,100000,98076.92307692308,"
                         "2719.6414661021045,-3846.153846153844,1,50,50,50,0,0\r\n");

    std::ostringstream table;
    makeSampleWriter(OutputFormat::Table, table)->writeStatistics({summary});
    EXPECT_EQ(table.str(),
              "\nCARD  LINE  PIN  QUANTITY        SAMPLES  MISSING            MIN            MAX"
              "           MEAN         STDDEV  MAX DEVIATION\n"
              "   0    20  C4   frequency (Hz)        3        1    96153.84615         100000"
              "    98076.92308    2719.641466   -3846.153846\n"
              "   0    20  C4   duty (%)              3        1             50             50"
              "             50              0              0\n");

    std::ostringstream jsonl;
    makeSampleWriter(OutputFormat::JsonLines, jsonl)->writeStatistics({summary});
    const auto object = nlohmann::json::parse(jsonl.str());
    EXPECT_EQ(object["type"], "stats");
    EXPECT_EQ(object["samples"], 3);
    EXPECT_EQ(object["frequency_hz"]["count"], 2);
    EXPECT_EQ(object["frequency_hz"]["missing"], 1);
    EXPECT_EQ(object["frequency_hz"]["max"], 100000.0);
    EXPECT_EQ(object["duty_percent"]["stddev"], 0.0);
}

TEST(SampleWriter, StatisticsOfALineWithoutReadingsAreEmpty) {
    LineSummary summary;
    summary.line = 0;
    summary.add(
        sampleOf(0, {.period = 0, .lowPulse = 0, .highPulse = 0, .dutyLow = 0, .dutyHigh = 0}));
    std::ostringstream csv;
    makeSampleWriter(OutputFormat::Csv, csv)->writeStatistics({summary});
    // One sample, one missing, then five empty fields for frequency, and the same pattern for
    // duty. Writing 0 instead would look like a measured value.
    EXPECT_NE(csv.str().find("\r\n0,0,A0,1,1,,,,,,1,,,,,\r\n"), std::string::npos) << csv.str();
    std::ostringstream jsonl;
    makeSampleWriter(OutputFormat::JsonLines, jsonl)->writeStatistics({summary});
    EXPECT_TRUE(nlohmann::json::parse(jsonl.str())["frequency_hz"]["mean"].is_null());
}

// The last four fields of each CSV row after the header, without the line end.
std::vector<std::string> csvNumberFields(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    std::string row;
    std::getline(lines, row);
    while (std::getline(lines, row)) {
        // getline removes only the newline, so the carriage return is still there. Each row must
        // therefore end in CRLF and hold at least four commas.
        row.pop_back();
        size_t start = row.size();
        for (int fields = 0; fields < 4; ++fields) {
            // Steps back one comma at a time. The search includes its starting position, so
            // without the - 1 it would find the same comma again.
            start = row.rfind(',', start - 1);
        }
        rows.push_back(row.substr(start + 1));
    }
    return rows;
}

TEST(SampleWriter, CsvNumbersFollowEachLinesChanges) {
    const LineCounts hundredKilohertz{
        .period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1};
    const LineCounts thirdPeriod{
        .period = 3, .lowPulse = 1, .highPulse = 2, .dutyLow = 1, .dutyHigh = 2};
    const LineCounts noSignal{
        .period = 0, .lowPulse = 0, .highPulse = 65535, .dutyLow = 5, .dutyHigh = 0};
    std::ostringstream csv;
    const auto writer = makeSampleWriter(OutputFormat::Csv, csv);
    writer->begin();
    for (const auto& [line, counts] :
         std::vector<std::pair<int, LineCounts>>{{20, hundredKilohertz},
                                                 {21, hundredKilohertz},
                                                 {20, thirdPeriod},
                                                 {21, hundredKilohertz},
                                                 {20, noSignal},
                                                 {20, noSignal},
                                                 {20, hundredKilohertz}}) {
        writer->write(sampleOf(line, counts));
    }
    const std::string hundred = "50,100000,0.005,0.005";
    EXPECT_EQ(csvNumberFields(csv.str()),
              (std::vector<std::string>{hundred, hundred,
                                        "66.66666666666666,41666666.666666664,0.000008,0.000016",
                                        hundred, ",,0,0.52428", ",,0,0.52428", hundred}));
}

// Choosing raw counts replaces the four text columns with five count columns; the columns before
// them and the four number columns at the end are the same in both layouts.
TEST(SampleWriter, CsvRowsHoldTheTextsOrTheRawCounts) {
    const struct {
        const char* name;
        CsvColumns columns;
        const char* csv;
    } rows[] = {
        {"texts", CsvColumns::Texts,
         "time,card,line,pin,duty,frequency,low,high,duty_percent,frequency_hz,low_s,high_s\r\n"
         "2024-05-01T12:00:00.250Z,0,1,A1,66.67%,41.667 MHz,8µs,16µs,"
         "66.66666666666666,41666666.666666664,0.000008,0.000016\r\n"
         "2024-05-01T12:00:00.250Z,0,5,A5,- -,- -,0µs,524ms,,,0,0.52428\r\n"},
        {"counts", CsvColumns::Counts,
         "time,card,line,pin,period,low_pulse,high_pulse,duty_low,duty_high,duty_percent,"
         "frequency_hz,low_s,high_s\r\n"
         "2024-05-01T12:00:00.250Z,0,1,A1,3,1,2,1,2,"
         "66.66666666666666,41666666.666666664,0.000008,0.000016\r\n"
         "2024-05-01T12:00:00.250Z,0,5,A5,0,0,65535,5,0,,,0,0.52428\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream csv;
        const auto writer = makeCsvWriter(csv, row.columns);
        writer->begin();
        writer->write(
            sampleOf(1, {.period = 3, .lowPulse = 1, .highPulse = 2, .dutyLow = 1, .dutyHigh = 2},
                     std::chrono::milliseconds(250)));
        writer->write(sampleOf(
            5, {.period = 0, .lowPulse = 0, .highPulse = 65535, .dutyLow = 5, .dutyHigh = 0},
            std::chrono::milliseconds(250)));
        EXPECT_EQ(csv.str(), row.csv);
    }
}

TEST(SampleWriter, WritesAndFlushesEachSampleAtOnce) {
    // A stream buffer that counts what reached it and how often it was synced.
    struct CountingBuffer : std::stringbuf {
        int syncs = 0;
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    } buffer;
    std::ostream out(&buffer);
    for (const SampleFormat& format : kSampleFormats) {
        SCOPED_TRACE(format.name);
        const auto writer = makeSampleWriter(format.format, out);
        // Taken after the writer is made, so a flush during construction would not count; the
        // write alone must then sync exactly once, whichever format is used.
        const int before = buffer.syncs;
        writer->write(sampleOf(
            20, {.period = 1250, .lowPulse = 625, .highPulse = 625, .dutyLow = 1, .dutyHigh = 1}));
        EXPECT_EQ(buffer.syncs, before + 1);
        EXPECT_EQ(buffer.str().back(), '\n');
    }
}

} // namespace
