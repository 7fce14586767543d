/*
 * Checks how file dialog filter strings and output formats map onto each other, and how a typed
 * path gets its ending. The entries that the first test expects inside the offered list are handed
 * back one by one in the second, so both directions have to agree on the wording. The last test
 * runs a table of paths through the ending rule.
 */
#include "vantrel/logic/FormatFilter.h"
#include "vantrel/logic/Recording.h"
#include "vantrel/logic/TrendSamples.h"

#include <gtest/gtest.h>

namespace {

using brenlow::OutputFormat;

// The file dialogs offer what the recording and the trend export write, in
// the words and endings they always had.
TEST(FormatFilter, DialogsOfferTheFormatsTheyWrite) {
    EXPECT_EQ(vantrel::formatFilter(vantrel::kRecordingFormats),
              "CSV (*.csv);;JSON Lines (*.jsonl)");
    EXPECT_EQ(vantrel::formatFilter(vantrel::kTrendExportFormats), "CSV (*.csv)");
}

TEST(FormatFilter, FormatOfTheChosenEntry) {
    EXPECT_EQ(vantrel::formatOfFilter("CSV (*.csv)", vantrel::kRecordingFormats),
              OutputFormat::Csv);
    EXPECT_EQ(vantrel::formatOfFilter("JSON Lines (*.jsonl)", vantrel::kRecordingFormats),
              OutputFormat::JsonLines);
    // Offered elsewhere, or no entry at all.
    EXPECT_EQ(vantrel::formatOfFilter("JSON Lines (*.jsonl)", vantrel::kTrendExportFormats),
              std::nullopt);
    EXPECT_EQ(vantrel::formatOfFilter("", vantrel::kRecordingFormats), std::nullopt);
}

// Only a dot inside the last path component, neither its first nor its last character, starts an
// ending. An ending already there wins over the chosen format, even one that belongs to no format.
// A trailing dot is reused: "/tmp/lines." becomes "/tmp/lines.csv", with one dot.
TEST(FormatFilter, TypedNameWithoutAnEndingGetsTheFormats) {
    struct Row {
        const char* name;
        const char* path;
        OutputFormat format;
        const char* result;
    };
    const Row rows[] = {
        {"no ending", "/home/bench/lines", OutputFormat::Csv, "/home/bench/lines.csv"},
        {"no ending, JSON Lines chosen", "/home/bench/lines", OutputFormat::JsonLines,
         "/home/bench/lines.jsonl"},
        {"a dot in the folder only", "/home/bench.d/lines", OutputFormat::Csv,
         "/home/bench.d/lines.csv"},
        {"a trailing dot", "/tmp/lines.", OutputFormat::Csv, "/tmp/lines.csv"},
        {"a hidden file's leading dot", "/tmp/.lines", OutputFormat::Csv, "/tmp/.lines.csv"},
        {"its own ending", "/tmp/lines.csv", OutputFormat::Csv, "/tmp/lines.csv"},
        {"its own ending in capitals", "/tmp/LINES.CSV", OutputFormat::Csv, "/tmp/LINES.CSV"},
        {"the other format's ending", "/tmp/lines.jsonl", OutputFormat::Csv, "/tmp/lines.jsonl"},
        {"an ending of no format", "/tmp/lines.txt", OutputFormat::Csv, "/tmp/lines.txt"},
        {"no file name", "/tmp/", OutputFormat::Csv, "/tmp/"},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since all rows share one test.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vantrel::withFileEnding(row.path, row.format), row.result);
    }
}

} // namespace
