// A recording of every poll of all 24 lines to a file, in the CSV or JSON
// Lines of `brenlow measure` (same columns, texts and numbers, UTC times), so
// that one loader reads both. It records the counts the poll has just read:
// no card call of its own.
#pragma once

#include "card/CardRegisters.h"
#include "card/LineCounts.h"
#include "card/ReadingTexts.h"
#include "card/SampleWriter.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace vantrel {

class MeasurementSession;

enum class RecordingFormat { Csv, JsonLines };

// JSON Lines for a name ending in ".jsonl" or ".ndjson" (any case), CSV for
// every other.
RecordingFormat recordingFormatFor(std::string_view path);

class Recording {
public:
    // Recording or, when it could not start, why not.
    struct Started {
        std::unique_ptr<Recording> recording;
        std::string error;
    };

    // Creates or empties the file at `path` and writes what comes before the
    // first row (CSV's header). `startTick` is the tick clock's time the
    // rows' seconds count from.
    static Started start(const std::string& path, RecordingFormat format,
                         std::chrono::milliseconds startTick);

    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    // Closes the file: it holds every complete poll.
    ~Recording();

    // Writes the rows of lines 0-23 of `card` as `session`'s last poll read
    // them, stamped `time` (UTC) and `tick`, in one write. Returns the reason
    // when the file could not take them (or was removed): then the file
    // holds every complete poll before this one, no part of it, and is
    // closed; every later call does nothing and returns an empty text.
    std::string record(const MeasurementSession& session, int32_t card,
                       std::chrono::system_clock::time_point time, std::chrono::milliseconds tick);

    bool failed() const { return descriptor < 0; }
    const std::string& path() const { return filePath; }
    // Rows written (one per line and poll), and the file's size in bytes.
    int64_t samples() const { return sampleCount; }
    int64_t fileSize() const { return written; }

private:
    Recording(int fileDescriptor, std::string path, RecordingFormat format,
              std::chrono::milliseconds startTick);

    // Writes the buffer's text whole, or cuts the file back to the last
    // complete poll, closes it and returns why.
    std::string writeBuffer();
    void close();

    int descriptor;
    std::string filePath;
    std::chrono::milliseconds started;
    std::ostringstream buffer;
    std::unique_ptr<brenlow::SampleWriter> writer;
    // Each line's last counts and their texts: most lines are steady, so
    // most rows format no text.
    struct LineState {
        bool haveTexts = false;
        brenlow::LineCounts counts;
        brenlow::LineReadingTexts texts;
    };
    std::array<LineState, brenlow::kLineCount> lines{};
    int64_t written = 0;
    int64_t sampleCount = 0;
};

} // namespace vantrel
