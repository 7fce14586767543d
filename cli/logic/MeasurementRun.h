// A measurement run: sweeps over the chosen lines on a schedule, each sample
// written as soon as it is read, checked against the limits, and counted into
// the statistics.
#pragma once

#include "cli/logic/Clock.h"
#include "cli/logic/MeasureCommand.h"
#include "records/LineTextCache.h"
#include "records/SampleWriter.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace brenlow::cli {

class MeasurementRun {
public:
    // err receives each line's first broken limit. The options' lines must be
    // card lines and their rules name only those lines.
    MeasurementRun(const MeasureOptions& options, int32_t card, SampleWriter& writer,
                   std::ostream& err, Clock& clock);

    // Sweeps until the count or duration is reached or a stop is requested,
    // then writes the statistics if asked. Returns kExitFailed when a limit
    // was broken or the output could not be written, else kExitSuccess.
    int run();

    // Reads each line once, in ascending order.
    void sweep();

private:
    struct LineState {
        int line = 0;
        LineSummary summary;
        std::vector<const ExpectedLimit*> rules;
        bool broken = false;
    };

    void check(LineState& state, const Sample& sample);

    const MeasureOptions& options;
    int32_t card;
    SampleWriter& writer;
    std::ostream& err;
    Clock& clock;
    Clock::Instant start;
    std::vector<LineState> lines;
    LineTextCache lineTexts;
};

} // namespace brenlow::cli
