// Two processes on one simulated card through the real libkestly.so.1: the
// test, and a copy of itself started as a child that makes Ostrine's writes
// of one "Update Motor Control" and exits. The test runs in a runtime
// directory of its own under the build tree, with shared cards.
#include "kestly.h"

#include "CaptureStderr.h"
#include "SimSignals.h"
#include "SimState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kRuntime = fs::path(KESTLY_TEST_XDG_BASE) / "shared-driver";
const fs::path kStateDir = kRuntime / "kestly-sim";
const fs::path kChildStderr = kRuntime / "child-stderr.txt";
constexpr const char* kChildFlag = "--update-motor-control";

std::string gFirstUseStderr;

// The child: Ostrine's five writes on `card`, then exit 0 when every status
// was 0.
int UpdateMotorControl(int32_t card, uint32_t enable, uint32_t period) {
    uint16_t failed = 0;
    failed |= RelChangeMapping(card, true);
    failed |= RelOutPortB(card, 3, 0x80);
    failed |= RelChangeMapping(card, false);
    failed |= RelOutPortL(card, (enable & 0x0F) == 0x0C ? 0x1700 : 0x1500, 0);
    failed |= RelOutPortL(card, 0x64, period);
    failed |= RelOutPortL(card, 0x68, 0);
    failed |= RelOutPortL(card, 0x60, enable);
    return failed == 0 ? 0 : 1;
}

// Runs the child to its end; its stderr goes to kChildStderr. Returns its
// exit status, or -1 when it did not exit normally.
int RunChild(int32_t card, uint32_t enable, uint32_t period) {
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> args = {self, kChildFlag, std::to_string(card), std::to_string(enable),
                                     std::to_string(period)};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kChildStderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string ChildStderr() {
    std::ifstream in(kChildStderr);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Missing(int32_t card) {
    return "kestly-sim: " + sim::StatePath(kStateDir.string(), card) +
           ": missing; the card starts afresh\n";
}

TEST(SharedCard, FirstUseMakesAPrivateStateFilePerCard) {
    EXPECT_EQ(gFirstUseStderr, Missing(0) + Missing(1));
    struct stat st {};
    ASSERT_EQ(lstat(kStateDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (const int32_t card : {0, 1}) {
        SCOPED_TRACE("card " + std::to_string(card));
        const std::string path = sim::StatePath(kStateDir.string(), card);
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), sim::kStateFileSize);
    }
}

TEST(SharedCard, AnotherProcessesUpdateShowsOnTheLines) {
    struct Case {
        const char* name;
        int32_t card;
        uint32_t enable;
        uint32_t period;
        int line;
        sim::MeasurementBlock block;
    };
    const Case cases[] = {
        {"C4 at 100 KHz", 0, 0x0B, 1250, 20, {1250, 0, 0, 625, 625}},
        {"C5 high with Direction", 0, 0x4B, 1250, 21, {0, 0, 0, 0, 0xFFFF}},
        {"C6 at 1 MHz on card 1", 1, 0x0C, 125, 22, {125, 0, 0, 62, 63}},
        {"C4 back to its own 1 Hz signal",
         0,
         0x00,
         1250,
         20,
         {125000000, 65535, 31250, 45776, 15258}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RunChild(c.card, c.enable, c.period), 0);
        EXPECT_EQ(ChildStderr(), "") << "the child found the state files as they should be";
        const uint32_t base = sim::BlockBase(c.line);
        EXPECT_EQ(RelInPortL(c.card, base + sim::kPeriodOffset), c.block.period);
        EXPECT_EQ(RelInPort(c.card, base + sim::kLowOffset), c.block.low);
        EXPECT_EQ(RelInPort(c.card, base + sim::kHighOffset), c.block.high);
        EXPECT_EQ(RelInPort(c.card, base + sim::kDutyLowOffset), c.block.dutyLow);
        EXPECT_EQ(RelInPort(c.card, base + sim::kDutyHighOffset), c.block.dutyHigh);
    }
}

TEST(SharedCard, EachProcessSelectsItsOwnRegisterSpace) {
    ASSERT_EQ(RelChangeMapping(0, true), 0);
    ASSERT_EQ(RelOutPortB(0, 3, 0), 0);
    ASSERT_EQ(RunChild(0, 0x0B, 1250), 0) << "the child ends in memory space";
    EXPECT_EQ(RelInPortB(0, 3), 0x80) << "still I/O space here: the child's port setting";
    EXPECT_EQ(RelInPortL(0, 0x60), 0u) << "no enable word in I/O space";
    ASSERT_EQ(RelChangeMapping(0, false), 0);
    EXPECT_EQ(RelInPortL(0, 0x60), 0x0Bu);
}

} // namespace

// Started with the child flag, this is the child; otherwise the test, in its
// own runtime directory with shared cards whatever the environment says, and
// with the state files made afresh.
int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kChildFlag) == 0) {
        return UpdateMotorControl(static_cast<int32_t>(std::strtol(argv[2], nullptr, 10)),
                                  static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                                  static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
    }
    setenv("XDG_RUNTIME_DIR", kRuntime.c_str(), 1);
    unsetenv("KESTLY_SIM_PRIVATE");
    unsetenv("KESTLY_SIM_CARDS");
    unsetenv("KESTLY_SIM_FAIL_QUERY");
    unsetenv("KESTLY_SIM_WRITE_STATUS");
    unsetenv("KESTLY_SIM_MAPPING_STATUS");
    fs::remove_all(kStateDir);
    fs::create_directories(kRuntime);
    gFirstUseStderr = CaptureStderr([] { GetNumCards(); });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
