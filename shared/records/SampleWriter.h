// Writes a measurement run's samples as they come, and its statistics at the
// end, in one of the formats of records/SampleFormats.h.
#pragma once

#include "records/FieldTexts.h"
#include "records/Sample.h"

#include <ostream>
#include <string>
#include <vector>

namespace brenlow {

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
    const std::ostream& output() const { return out; }

protected:
    // Writes the text and flushes the output.
    void send(const std::string& text);

    std::ostream& out;
    IsoTimeText times;
};

} // namespace brenlow
