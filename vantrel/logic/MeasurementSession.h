// The measurement Vantrel makes: the card it reads, the clocks its polls are
// stamped with, every line's monitor and the history of their counts from the
// first Start on, and the recording of the polls. The measurement window
// hands it the card list's choice, drives its polls with the poll timer and
// shows what a poll reports: the panels the texts that changed, the trend
// windows the history, the recording window the progress or why the
// recording ended. It reads the card, its clocks and the recording's file and
// nothing else: no locale, no widget.
#pragma once

#include "card/CardRegisters.h"
#include "vantrel/logic/LineMonitor.h"
#include "vantrel/logic/Recording.h"
#include "vantrel/logic/TrendHistory.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What one poll changed: for line n, at index n, the bits (LineMonitor::bit)
// of the texts that now differ from before; 0 for a steady line.
using ChangedTexts = std::array<unsigned, brenlow::kLineCount>;

// How far a recording has come: the time on the tick clock since its first
// poll (0 at that poll), the rows written and the file's size in bytes.
struct RecordingProgress {
    std::chrono::milliseconds recorded{};
    int64_t samples = 0;
    int64_t bytes = 0;
};

// Why a recording could not start or ended by itself: its file and the
// system's reason ("No space left on device").
struct RecordingFailure {
    std::string path;
    std::string reason;
};

// What one poll did.
struct PollReport {
    // False before the first Start: the poll read nothing and changed nothing.
    bool read = false;
    ChangedTexts changed{};
    // The counts the poll read, line n at index n, and the wall clock's time
    // once it had read them: what the limits are judged on, with no card
    // call of their own.
    TickSamples counts{};
    std::chrono::system_clock::time_point time{};
    // With a recording under way: how far it has come with this poll, or why
    // it ended at this poll, after which there is none.
    std::optional<RecordingProgress> recorded;
    std::optional<RecordingFailure> recordingFailed;
};

class MeasurementSession {
public:
    using TickClock = std::function<std::chrono::milliseconds()>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // The cadence the poll timer keeps: one poll a second, the tick that the
    // history's hour and the trend readout's half a tick assume.
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    // Keeps no readings until the first Start, which allocates the whole
    // history of `historyTicks` ticks at once (see TrendHistory). Reads card
    // -1 (none chosen) until a card is chosen; the tick clock is a steady
    // clock started with the session, the wall clock the system clock.
    explicit MeasurementSession(std::size_t historyTicks = TrendHistory::kDefaultTicks);
    // Ends a recording: its file holds every complete poll.
    ~MeasurementSession();

    MeasurementSession(const MeasurementSession&) = delete;
    MeasurementSession& operator=(const MeasurementSession&) = delete;

    // The card every later poll and register access reads: the card list's
    // index, -1 when nothing is selected.
    void chooseCard(int32_t card) { chosen = card; }
    int32_t chosenCard() const { return chosen; }
    // The card the last poll read, chosen when it began: -1 before the first.
    int32_t polledCard() const { return polled; }

    // Start: the first makes every line's monitor and the history, so that a
    // program that never starts keeps none; a later one goes on with them.
    void start();
    // Stop: the next poll's tick starts after a gap.
    void pause();
    // Whether a Start has made the readings; before it a poll reads nothing
    // and line(), lineTexts() and history() must not be called.
    bool started() const { return readings.has_value(); }

    // One poll, once started: takes the chosen card and the tick clock's
    // time, in that order and before any card call; reads lines 0-23 of that
    // card in line order (5 reads a line, no other card call), remakes the
    // texts that changed, records the counts in the history, reports them
    // with the wall clock's time, and writes them to the recording, if any,
    // stamped with the wall clock. A recording whose file cannot take them
    // ends here.
    PollReport poll(std::string_view decimalSeparator);

    // Line `line` (0-23) as the last poll left it: its counts and texts.
    const LineMonitor& line(int line) const {
        return readings->monitors[static_cast<std::size_t>(line)];
    }
    // The four texts of every line, line n at index n.
    std::array<LineTexts, brenlow::kLineCount> lineTexts() const;
    const TrendHistory& history() const { return readings->history; }

    // The clock a poll is stamped with in the history, in milliseconds.
    // Benchmarks and tests set a simulated one.
    void setTickClock(TickClock newClock);
    // The clock a recording's rows are stamped with (UTC), and the one the
    // trend windows take the newest tick's time from. Tests set a fixed one.
    void setWallClock(WallClock newClock);
    std::chrono::system_clock::time_point wallTime() const { return wallClock(); }

    // Records every later poll of all 24 lines to the file at `path` (CSV,
    // or JSON Lines by its ending), its rows' seconds counted from the tick
    // clock's time now; a recording under way ends first. Returns why not
    // when the file cannot be made.
    std::optional<RecordingFailure> startRecording(const std::string& path);
    // Ends the recording, if any: its file holds every complete poll.
    void stopRecording();
    // The recording under way, if any.
    const Recording* recording() const { return activeRecording.get(); }

private:
    struct Readings {
        explicit Readings(std::size_t historyTicks)
            : history(historyTicks) {}

        std::array<LineMonitor, brenlow::kLineCount> monitors;
        TrendHistory history;
    };

    // Writes the poll just made at `tick` to the recording into `report`;
    // on failure ends the recording.
    void recordPoll(std::chrono::milliseconds tick, PollReport& report);

    std::size_t historyCapacity;
    std::optional<Readings> readings;
    int32_t chosen = -1;
    int32_t polled = -1;
    TickClock tickClock;
    WallClock wallClock;
    std::unique_ptr<Recording> activeRecording;
    // The tick of the recording's first poll, none before it.
    std::optional<std::chrono::milliseconds> firstRecordedTick;
};

} // namespace vantrel
