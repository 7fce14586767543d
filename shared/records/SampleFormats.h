// The formats samples are written in, in one list: each one's name for
// brenlow measure's --format, what file dialogs call it, its file endings and
// its writer. brenlow, Vantrel's recording and its trend export all offer
// their formats from this list.
#pragma once

#include "records/CsvWriter.h"
#include "records/JsonLinesWriter.h"
#include "records/TableWriter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace brenlow {

enum class OutputFormat { Table, Csv, JsonLines };

struct SampleFormat {
    OutputFormat format;
    // As brenlow measure's --format names it.
    std::string_view name;
    // As in a file dialog's filter: "CSV" for "CSV (*.csv)".
    std::string_view description;
    // The file name endings it is known by, in any case; file dialogs offer
    // the first. None for the table, which is for a terminal.
    std::span<const std::string_view> endings;
    std::unique_ptr<SampleWriter> (*makeWriter)(std::ostream& out);
};

inline constexpr std::string_view kCsvEndings[] = {".csv"};
inline constexpr std::string_view kJsonLinesEndings[] = {".jsonl", ".ndjson"};

// In the order of OutputFormat, which is the order brenlow lists them in.
inline constexpr std::array kSampleFormats{
    SampleFormat{OutputFormat::Table, "table", "Table", {}, &makeTableWriter},
    SampleFormat{OutputFormat::Csv, "csv", "CSV", kCsvEndings, &makeCsvWriter},
    SampleFormat{OutputFormat::JsonLines, "jsonl", "JSON Lines", kJsonLinesEndings,
                 &makeJsonLinesWriter},
};

constexpr const SampleFormat& sampleFormat(OutputFormat format) {
    return kSampleFormats[static_cast<std::size_t>(format)];
}

// The first of `offered` with an ending that `fileName` ends in (in any
// case); none when there is no such format.
std::optional<OutputFormat> formatOfFileName(std::string_view fileName,
                                             std::span<const OutputFormat> offered);

std::unique_ptr<SampleWriter> makeSampleWriter(OutputFormat format, std::ostream& out);

} // namespace brenlow
