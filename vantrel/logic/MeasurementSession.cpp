/*
 * Runs one measurement: a poll walks the line monitors, gathers their counts and changed-text bits
 * into a report, hands those counts to the history and then, with a recording open, has it write
 * its rows from the same monitors. line(), lineTexts() and history() dereference the optional
 * readings unchecked, so start() must come first, while poll() and pause() without it do nothing.
 * A recording may be opened before start(), but gains rows only from polls that read.
 */
#include "vantrel/logic/MeasurementSession.h"

#include <utility>

namespace vantrel {

MeasurementSession::MeasurementSession(std::size_t historyTicks)
    : historyCapacity(historyTicks)
    , wallClock([] { return std::chrono::system_clock::now(); }) {
    // Captured by value, so the default tick clock counts from construction and needs nothing from
    // the session itself.
    const auto created = std::chrono::steady_clock::now();
    tickClock = [created] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - created);
    };
}

MeasurementSession::~MeasurementSession() = default;

void MeasurementSession::start() {
    // A second emplace would destroy the monitors and the history gathered so far.
    if (!readings) {
        readings.emplace(historyCapacity);
    }
}

void MeasurementSession::pause() {
    if (readings) {
        readings->history.pause();
    }
}

PollReport MeasurementSession::poll(std::string_view decimalSeparator) {
    PollReport report;
    if (!readings) {
        return report;
    }
    // One card for the whole poll, whatever is chosen while it reads.
    polled = chosen;
    const std::chrono::milliseconds tick = tickClock();
    report.read = true;
    // The history takes the counts the monitors have just read: no card call
    // of its own.
    for (std::size_t line = 0; line < readings->monitors.size(); ++line) {
        LineMonitor& monitor = readings->monitors[line];
        report.changed[line] = monitor.update(polled, static_cast<int>(line), decimalSeparator);
        report.counts[line] = monitor.counts();
    }
    report.time = wallClock();
    readings->history.record(tick, polled, report.counts);
    if (activeRecording) {
        recordPoll(tick, report);
    }
    return report;
}

void MeasurementSession::recordPoll(std::chrono::milliseconds tick, PollReport& report) {
    // The rows' stamp is a fresh wall clock reading, so it can be later than report.time; the tick
    // is the one the history got.
    std::string error = activeRecording->record(*this, polled, wallClock(), tick);
    if (!error.empty()) {
        // The path is copied out before stopRecording() destroys the recording that owns it.
        report.recordingFailed = RecordingFailure{activeRecording->path(), std::move(error)};
        stopRecording();
        return;
    }
    // Set only after a successful write. A recording started at tick 4200 with polls at 5000 and
    // 8000 reports progress of 0 and 3000 ms, while its rows read 0.8 and 3.8 s.
    if (!firstRecordedTick) {
        firstRecordedTick = tick;
    }
    report.recorded = RecordingProgress{tick - *firstRecordedTick, activeRecording->samples(),
                                        activeRecording->fileSize()};
}

std::array<LineTexts, brenlow::kLineCount> MeasurementSession::lineTexts() const {
    std::array<LineTexts, brenlow::kLineCount> texts;
    for (std::size_t line = 0; line < readings->monitors.size(); ++line) {
        texts[line] = readings->monitors[line].texts();
    }
    return texts;
}

void MeasurementSession::setTickClock(TickClock newClock) {
    tickClock = std::move(newClock);
}

void MeasurementSession::setWallClock(WallClock newClock) {
    wallClock = std::move(newClock);
}

std::optional<RecordingFailure> MeasurementSession::startRecording(const std::string& path) {
    // Ends the old recording before the new file is opened, so a failed start leaves none under
    // way.
    stopRecording();
    firstRecordedTick.reset();
    Recording::Started started = Recording::start(path, recordingFormatFor(path), tickClock());
    if (!started.recording) {
        return RecordingFailure{path, std::move(started.error)};
    }
    activeRecording = std::move(started.recording);
    return std::nullopt;
}

void MeasurementSession::stopRecording() {
    activeRecording.reset();
}

} // namespace vantrel
