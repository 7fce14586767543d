// The server's own process as the Prometheus client libraries export theirs
// (process_* with their names, types and HELP texts), and the build it runs.
#pragma once

#include "server/ExpositionText.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace brenlow::server {

// What one look at the process found; nothing where it could not be read.
struct ProcessStats {
    // Seconds since the Unix epoch.
    std::optional<double> startTimeSeconds;
    // User and system time.
    std::optional<double> cpuSeconds;
    std::optional<double> virtualMemoryBytes;
    std::optional<double> residentMemoryBytes;
    std::optional<double> openFds;
    std::optional<double> maxFds;
};

// The figures, read for each scrape at a small cost: the files it reads
// stay open (a scrape reads them again from their start), CPU time comes
// from getrusage, and the start time, which never changes, is read once.
class ProcessFigures {
public:
    // Opens /proc/self/statm and /proc/self/fd, and reads the start time
    // from /proc/self/stat and the boot time of /proc/stat.
    ProcessFigures();
    ~ProcessFigures();
    ProcessFigures(const ProcessFigures&) = delete;
    ProcessFigures& operator=(const ProcessFigures&) = delete;

    // From any thread, several at once too.
    ProcessStats read();

private:
    std::optional<double> openFds();

    std::optional<double> startTimeSeconds;
    int statm = -1;
    // The listing of /proc/self/fd is read from the start again each time,
    // one reader at a time.
    std::mutex fdFolderMutex;
    int fdFolder = -1;
};

// process_cpu_seconds_total, process_open_fds, process_max_fds,
// process_virtual_memory_bytes, process_resident_memory_bytes and
// process_start_time_seconds, each where it was read.
void writeProcessMetrics(ExpositionText& text, const ProcessStats& stats);

// brenlow_build_info{version} 1.
void writeBuildInfo(ExpositionText& text, std::string_view version);

} // namespace brenlow::server
