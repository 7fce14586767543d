/*
 * Reads the counts of each chosen line, makes a sample of them and writes it, then adds it to the
 * line's statistics and checks its limits where needed. The constructor prepares one state a line,
 * run repeats sweep on the schedule, and the states afterwards supply the statistics and the exit
 * status. The start instant taken at construction serves both the schedule and the samples'
 * elapsed times.
 */
#include "cli/logic/MeasurementRun.h"

#include "card/LinePins.h"
#include "cli/logic/OutputFile.h"
#include "cli/logic/SweepSchedule.h"
#include "records/FieldTexts.h"

namespace brenlow::cli {

namespace {

// Seconds since the start, to the microsecond.
double secondsSince(Clock::Instant start, Clock::Instant now) {
    // The cast drops what is below a microsecond: 1234567890 ns become 1234567 µs, or 1.234567 s.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
    return static_cast<double>(micros.count()) / 1e6;
}

} // namespace

// The options, writer, error stream and clock are kept by reference and must outlive the run. The
// states also point into options.rules, so that vector must not change meanwhile.
MeasurementRun::MeasurementRun(const MeasureOptions& measureOptions, int32_t cardNumber,
                               SampleWriter& sampleWriter, std::ostream& errors, Clock& runClock)
    : options(measureOptions)
    , card(cardNumber)
    , writer(sampleWriter)
    , err(errors)
    , clock(runClock)
    , start(runClock.now()) {
    lines.reserve(options.lines.size());
    for (const int line : options.lines) {
        LineState state;
        state.line = line;
        state.summary.card = card;
        state.summary.line = line;
        for (const ExpectedLimit& limit : options.rules) {
            if (limit.rule.line == line) {
                state.rules.push_back(&limit);
            }
        }
        lines.push_back(std::move(state));
    }
}

void MeasurementRun::sweep() {
    for (LineState& state : lines) {
        const LineCounts counts = readLineCounts(card, state.line);
        Sample sample = makeSample(card, state.line, counts, lineTexts.texts(state.line, counts));
        // Both times are taken after the line's counts were read, line by line, so the rows of one
        // sweep can carry different times.
        sample.time = clock.wallTime();
        sample.secondsSinceStart = secondsSince(start, clock.now());
        writer.write(sample);
        if (options.statistics) {
            state.summary.add(sample);
        }
        // A line that broke a limit is not checked again, which keeps err to one message a line;
        // its samples are still written and counted.
        if (!state.broken && !state.rules.empty()) {
            check(state, sample);
        }
    }
}

void MeasurementRun::check(LineState& state, const Sample& sample) {
    for (const ExpectedLimit* limit : state.rules) {
        if (!limit->rule.accepts(sample.counts)) {
            err << "brenlow: " << isoTime(sample.time) << " line " << state.line << " ("
                << pinName(state.line) << "): " << limit->rule.breach(sample.counts, limit->origin)
                << "\n";
            state.broken = true;
            return;
        }
    }
}

int MeasurementRun::run() {
    // After each sweep the callback tells the schedule whether the output still accepts rows.
    runSweeps(clock, start,
              {.interval = options.interval, .count = options.count, .duration = options.duration},
              [this] {
                  sweep();
                  return writer.good();
              });
    if (options.statistics) {
        std::vector<LineSummary> summaries;
        for (const LineState& state : lines) {
            summaries.push_back(state.summary);
        }
        writer.writeStatistics(summaries);
    }

    int status = kExitSuccess;
    // The output is judged after the statistics, so a failure while writing those counts too.
    if (!writer.good()) {
        err << "brenlow: " << outputFailure(writer.output()) << "\n";
        status = kExitFailed;
    }
    std::string broken;
    for (const LineState& state : lines) {
        if (state.broken) {
            broken += (broken.empty() ? "" : ", ") + std::to_string(state.line) + " (" +
                      pinName(state.line) + ")";
        }
    }
    if (!broken.empty()) {
        err << "brenlow: limits not kept on line " << broken << "\n";
        status = kExitFailed;
    }
    return status;
}

} // namespace brenlow::cli
