// The process's figures against what the test can know of itself: the
// descriptors it opens, the limit it sets, the time it started and the CPU
// time it spends, also when its name would confuse a reader of
// /proc/self/stat.
#include "server/ProcessMetrics.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using brenlow::server::ProcessFigures;
using brenlow::server::ProcessStats;

ProcessStats readProcessStats() {
    static ProcessFigures figures;
    return figures.read();
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(ProcessStats, CountsTheDescriptorsOpened) {
    const ProcessStats before = readProcessStats();
    ASSERT_TRUE(before.openFds);
    std::vector<int> opened;
    for (int i = 0; i < 5; ++i) {
        opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    const ProcessStats during = readProcessStats();
    for (const int fd : opened) {
        ::close(fd);
    }
    ASSERT_TRUE(during.openFds);
    EXPECT_EQ(*during.openFds - *before.openFds, 5);
    EXPECT_EQ(*readProcessStats().openFds, *before.openFds);
}

TEST(ProcessStats, MaxFdsIsTheSoftLimit) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lower = saved;
    lower.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    const ProcessStats stats = readProcessStats();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(stats.maxFds);
    EXPECT_EQ(*stats.maxFds, static_cast<double>(lower.rlim_cur));
}

// The start time is the boot time plus the start in clock ticks: before
// now, and not long before.
TEST(ProcessStats, StartedBeforeNowAndAfterTheTestProgram) {
    const ProcessStats stats = readProcessStats();
    ASSERT_TRUE(stats.startTimeSeconds);
    const double now = nowSeconds();
    EXPECT_LE(*stats.startTimeSeconds, now + 1);
    // gtest started this program a moment ago.
    EXPECT_GT(*stats.startTimeSeconds, now - 600);
}

TEST(ProcessStats, CpuTimeGrowsWithWork) {
    const ProcessStats before = readProcessStats();
    ASSERT_TRUE(before.cpuSeconds);
    const auto start = std::chrono::steady_clock::now();
    volatile double sink = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
        for (int i = 0; i < 10000; ++i) {
            sink = sink + 1.0;
        }
    }
    const ProcessStats after = readProcessStats();
    ASSERT_TRUE(after.cpuSeconds);
    EXPECT_GE(*after.cpuSeconds - *before.cpuSeconds, 0.1);
}

TEST(ProcessStats, ResidentWithinVirtualMemory) {
    const ProcessStats stats = readProcessStats();
    ASSERT_TRUE(stats.residentMemoryBytes && stats.virtualMemoryBytes);
    EXPECT_GT(*stats.residentMemoryBytes, 1024 * 1024);
    EXPECT_LT(*stats.residentMemoryBytes, *stats.virtualMemoryBytes);
}

// The command name in /proc/self/stat is any bytes in parentheses: a name
// with ") " and numbers in it shifts no field.
TEST(ProcessStats, NameWithParenthesesShiftsNoField) {
    std::array<char, 17> saved{};
    ASSERT_EQ(::prctl(PR_GET_NAME, saved.data()), 0);
    const ProcessStats plain = readProcessStats();
    ASSERT_EQ(::prctl(PR_SET_NAME, "x) R 1 2 (y) 3 4"), 0);
    const ProcessStats named = ProcessFigures().read();
    ::prctl(PR_SET_NAME, saved.data());
    ASSERT_TRUE(plain.startTimeSeconds && named.startTimeSeconds);
    EXPECT_EQ(*named.startTimeSeconds, *plain.startTimeSeconds);
}

// Every scrape's figures through one reader, from threads at once. Readers
// that shared the folder's offset unguarded would count its entries twice or
// not at all; 64 extra descriptors put either far outside the few that a
// sanitizer's runtime may hold open for a moment.
TEST(ProcessStats, ReadFromSeveralThreadsAtOnce) {
    std::vector<int> extra;
    for (int i = 0; i < 64; ++i) {
        extra.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_GE(extra.back(), 0);
    }
    ProcessFigures figures;
    const double fds = *figures.read().openFds;
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int read = 0; read < 200; ++read) {
                const std::optional<double> count = figures.read().openFds;
                wrong += count && *count >= fds - 4 && *count <= fds + 4 ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const int fd : extra) {
        ::close(fd);
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
