// Writes a measurement run's samples as they come, and its statistics at the
// end, in one of three formats: an aligned table for a person, CSV
// (RFC 4180, CRLF line ends) or JSON Lines.
#pragma once

#include "card/Sample.h"

#include <memory>
#include <ostream>
#include <vector>

namespace brenlow {

enum class OutputFormat { Table, Csv, JsonLines };

class SampleWriter {
public:
    explicit SampleWriter(std::ostream& output)
        : out(output) {}
    SampleWriter(const SampleWriter&) = delete;
    SampleWriter& operator=(const SampleWriter&) = delete;
    virtual ~SampleWriter() = default;
    // Whatever comes before the first sample (a header row).
    virtual void begin() = 0;
    // One sample, flushed at once so that a pipe sees it live.
    virtual void write(const Sample& sample) = 0;
    // The statistics of every measured line, after the samples: in table and
    // CSV a second block after a blank line, in JSON Lines one object per line
    // with "type": "stats".
    virtual void writeStatistics(const std::vector<LineSummary>& lines) = 0;

    // Whether everything so far reached the output.
    bool good() const { return out.good(); }

protected:
    std::ostream& out;
    IsoTimeText times;
};

std::unique_ptr<SampleWriter> makeSampleWriter(OutputFormat format, std::ostream& out);

} // namespace brenlow
