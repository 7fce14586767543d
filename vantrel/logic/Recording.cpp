/*
 * Turns polls into rows of a file. Samples are formatted into a string buffer, which goes to the
 * row file in one append, so that a poll is written as a unit. A failed append, or a file with no
 * links left, closes the descriptor; its negative value is the state that failed() reports and
 * that stops later calls. The opening text takes the same route, so a file that cannot take it
 * yields no recording.
 */
#include "vantrel/logic/Recording.h"

#include "card/CardRegisters.h"
#include "records/Sample.h"
#include "vantrel/logic/MeasurementSession.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

std::string reasonOf(int error) {
    return std::strerror(error);
}

} // namespace

brenlow::OutputFormat recordingFormatFor(std::string_view path) {
    return brenlow::formatOfFileName(path, kRecordingFormats).value_or(kRecordingFormats.front());
}

Recording::Started Recording::start(const std::string& path, brenlow::OutputFormat format,
                                    std::chrono::milliseconds startTick) {
    // O_TRUNC empties an existing file at once, before anything is written; the process's umask
    // narrows the mode 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {nullptr, reasonOf(errno)};
    }
    // From here the object owns the descriptor, so the error return below closes it through the
    // destructor. The constructor is private, which rules out make_unique.
    std::unique_ptr<Recording> recording(new Recording(fd, path, format, startTick));
    recording->writer->begin();
    std::string error = recording->writeBuffer();
    if (!error.empty()) {
        return {nullptr, std::move(error)};
    }
    return {std::move(recording), {}};
}

// Members initialise in declaration order: buffer is declared before writer, so it exists when the
// writer is made on it.
Recording::Recording(int fileDescriptor, std::string path, brenlow::OutputFormat format,
                     std::chrono::milliseconds startTick)
    : descriptor(fileDescriptor)
    , rows(fileDescriptor)
    , filePath(std::move(path))
    , started(startTick)
    , writer(brenlow::makeSampleWriter(format, buffer)) {}

Recording::~Recording() {
    close();
}

void Recording::close() {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

std::string Recording::record(const MeasurementSession& session, int32_t card,
                              std::chrono::system_clock::time_point time,
                              std::chrono::milliseconds tick) {
    // Once closed, the descriptor's number may be given to another file, so nothing may be written
    // after a failure.
    if (failed()) {
        return {};
    }
    // Converts to fractional seconds: a tick of 12500 with a start of 10000 gives 2.5.
    const double secondsSinceStart = std::chrono::duration<double>(tick - started).count();
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        const brenlow::LineCounts& counts = session.line(line).counts();
        brenlow::Sample sample =
            brenlow::makeSample(card, line, counts, lineTexts.texts(line, counts));
        sample.time = time;
        sample.secondsSinceStart = secondsSinceStart;
        writer->write(sample);
    }
    std::string error = writeBuffer();
    if (error.empty()) {
        sampleCount += brenlow::kLineCount;
    }
    return error;
}

std::string Recording::writeBuffer() {
    int error = rows.append(buffer.view());
    // Emptied on failure too, so text is never carried into a later write.
    buffer.str({});
    // The file's folder or the file itself removed: the writes succeed, but
    // into a file nobody can open any more.
    struct stat status {};
    // Checked only after a good append, so that the append's own error is the one reported.
    if (error == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink == 0) {
        error = ENOENT;
    }
    if (error == 0) {
        return {};
    }
    close();
    return reasonOf(error);
}

} // namespace vantrel
