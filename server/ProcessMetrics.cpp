#include "server/ProcessMetrics.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string>

namespace brenlow::server {

namespace {

// The whole of a small /proc file; nothing when it cannot be read. Plain
// reads: a stream's locale and buffers would cost more than the file.
std::optional<std::string> readSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

// The unsigned decimal at the start of text, which is moved past it and the
// space after.
std::optional<uint64_t> takeNumber(std::string_view& text) {
    uint64_t value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    if (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return value;
}

// Boot time, seconds since the epoch: the btime line of /proc/stat.
std::optional<uint64_t> bootTimeSeconds() {
    const auto stat = readSmallFile("/proc/stat");
    if (!stat) {
        return std::nullopt;
    }
    constexpr std::string_view kBootTime = "\nbtime ";
    const std::size_t at = stat->find(kBootTime);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string_view text = std::string_view(*stat).substr(at + kBootTime.size());
    return takeNumber(text);
}

// Field 22 of /proc/self/stat (proc(5) numbering), the start in clock ticks
// since boot.
std::optional<uint64_t> startTicks() {
    const auto stat = readSmallFile("/proc/self/stat");
    if (!stat) {
        return std::nullopt;
    }
    // The command name (field 2) is in parentheses and may hold any byte,
    // parentheses and spaces too: the fields start after the last ')'.
    const std::size_t nameEnd = stat->rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::string_view text = std::string_view(*stat).substr(nameEnd + 1);
    // Fields 3 to 21 are one word each; tpgid, priority and nice may be
    // negative.
    for (int field = 3; field < 22; ++field) {
        const std::size_t next = text.find(' ', 1);
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        text.remove_prefix(next);
    }
    text.remove_prefix(1);
    return takeNumber(text);
}

std::optional<double> startTime() {
    const auto boot = bootTimeSeconds();
    const auto ticks = startTicks();
    if (!boot || !ticks) {
        return std::nullopt;
    }
    return static_cast<double>(*boot) +
           static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// In the order, and with the texts, of the client libraries.
const FamilyHead kCpuSeconds("process_cpu_seconds_total",
                             "Total user and system CPU time spent in seconds.",
                             MetricType::Counter);
const FamilyHead kMaxFds("process_max_fds", "Maximum number of open file descriptors.",
                         MetricType::Gauge);
const FamilyHead kOpenFds("process_open_fds", "Number of open file descriptors.",
                          MetricType::Gauge);
const FamilyHead kResident("process_resident_memory_bytes", "Resident memory size in bytes.",
                           MetricType::Gauge);
const FamilyHead kStartTime("process_start_time_seconds",
                            "Start time of the process since unix epoch in seconds.",
                            MetricType::Gauge);
const FamilyHead kVirtual("process_virtual_memory_bytes", "Virtual memory size in bytes.",
                          MetricType::Gauge);
const FamilyHead kBuildInfo("brenlow_build_info",
                            "A metric with a constant '1' value labeled by the version from which "
                            "brenlow was built",
                            MetricType::Gauge);

void writeOneSample(ExpositionText& text, const FamilyHead& head,
                    const std::optional<double>& value) {
    if (value) {
        text.family(head);
        text.sample(head.name, {}, *value);
    }
}

} // namespace

ProcessFigures::ProcessFigures()
    : startTimeSeconds(startTime())
    , statm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC))
    , fdFolder(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ProcessFigures::~ProcessFigures() {
    for (const int fd : {statm, fdFolder}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::optional<double> ProcessFigures::openFds() {
    std::lock_guard lock(fdFolderMutex);
    if (fdFolder < 0 || ::lseek(fdFolder, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    // Every entry but "." and ".." is a descriptor, the folder's own too:
    // it stays open as long as the server runs.
    double count = 0;
    // Filled by each call before it is read: no need to clear it first.
    alignas(dirent64) std::array<char, 8192> buffer;
    for (;;) {
        const ssize_t got = ::getdents64(fdFolder, buffer.data(), buffer.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return count;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            count += entry->d_name[0] != '.' ? 1 : 0;
            at += entry->d_reclen;
        }
    }
}

ProcessStats ProcessFigures::read() {
    static const auto pageBytes = static_cast<double>(::sysconf(_SC_PAGESIZE));
    ProcessStats stats;
    stats.startTimeSeconds = startTimeSeconds;
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) == 0) {
        const auto seconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        };
        stats.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    // statm: the sizes of the virtual memory and the resident set, in pages.
    std::array<char, 128> text{};
    const ssize_t got = statm < 0 ? -1 : ::pread(statm, text.data(), text.size() - 1, 0);
    if (got > 0) {
        std::string_view fields(text.data(), static_cast<std::size_t>(got));
        const auto size = takeNumber(fields);
        const auto resident = takeNumber(fields);
        if (size && resident) {
            stats.virtualMemoryBytes = static_cast<double>(*size) * pageBytes;
            stats.residentMemoryBytes = static_cast<double>(*resident) * pageBytes;
        }
    }
    stats.openFds = openFds();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        stats.maxFds = static_cast<double>(limit.rlim_cur);
    }
    return stats;
}

void writeProcessMetrics(ExpositionText& text, const ProcessStats& stats) {
    writeOneSample(text, kCpuSeconds, stats.cpuSeconds);
    writeOneSample(text, kMaxFds, stats.maxFds);
    writeOneSample(text, kOpenFds, stats.openFds);
    writeOneSample(text, kResident, stats.residentMemoryBytes);
    writeOneSample(text, kStartTime, stats.startTimeSeconds);
    writeOneSample(text, kVirtual, stats.virtualMemoryBytes);
}

void writeBuildInfo(ExpositionText& text, std::string_view version) {
    text.family(kBuildInfo);
    text.sample(kBuildInfo.name, labelSet({{"version", version}}), 1);
}

} // namespace brenlow::server
