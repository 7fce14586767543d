// Samples as CSV (RFC 4180, CRLF line ends, "." as decimal point): a header
// row, a row a sample, and the statistics as a second block after a blank
// line. Every CSV of samples is written here: brenlow measure's, Vantrel's
// recording and its trend export.
#pragma once

#include "records/SampleWriter.h"

#include <memory>
#include <ostream>

namespace brenlow {

// What a row holds between the pin and the numbers behind the readings.
enum class CsvColumns {
    // The four reading texts: brenlow measure and the recording, so that one
    // loader reads both.
    Texts,
    // The five raw counts, the sample's texts unused: the trend export.
    Counts,
};

std::unique_ptr<SampleWriter> makeCsvWriter(std::ostream& out, CsvColumns columns);
// brenlow measure's and the recording's: CsvColumns::Texts.
std::unique_ptr<SampleWriter> makeCsvWriter(std::ostream& out);

} // namespace brenlow
