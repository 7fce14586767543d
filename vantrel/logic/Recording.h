// A recording of every poll of all 24 lines to a file, in the CSV or JSON
// Lines of `brenlow measure` (same columns, texts and numbers, UTC times), so
// that one loader reads both. It records the counts the poll has just read:
// no card call of its own.
#pragma once

#include "records/LineTextCache.h"
#include "records/RowFile.h"
#include "records/SampleFormats.h"
#include "records/SampleWriter.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace vantrel {

class MeasurementSession;

// The formats a recording writes, as its file dialog offers them.
inline constexpr std::array kRecordingFormats{brenlow::OutputFormat::Csv,
                                              brenlow::OutputFormat::JsonLines};

// The recording format one of whose file endings `path` ends in (any case),
// the first for every other.
brenlow::OutputFormat recordingFormatFor(std::string_view path);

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
    static Started start(const std::string& path, brenlow::OutputFormat format,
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
    int64_t fileSize() const { return rows.written(); }

private:
    Recording(int fileDescriptor, std::string path, brenlow::OutputFormat format,
              std::chrono::milliseconds startTick);

    // Writes the buffer's text whole, or cuts the file back to the last
    // complete poll, closes it and returns why.
    std::string writeBuffer();
    void close();

    int descriptor;
    brenlow::RowFile rows;
    std::string filePath;
    std::chrono::milliseconds started;
    std::ostringstream buffer;
    std::unique_ptr<brenlow::SampleWriter> writer;
    brenlow::LineTextCache lineTexts;
    int64_t sampleCount = 0;
};

} // namespace vantrel
