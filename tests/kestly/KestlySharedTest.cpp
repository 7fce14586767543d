// Processes of the user on the simulated cards, through the real
// libkestly.so.1: the test, and copies of itself started as children that make
// Ostrine's writes of one "Update Motor Control", start and exit, or mirror a
// register until told to stop. The test runs in a runtime directory of its
// own under the build tree, with shared cards; children that must start on
// a directory of their own get one beside it.
#include "kestly/kestly.h"

#include "kestly/FolderLock.h"
#include "kestly/SimSignals.h"
#include "kestly/StateFileFormat.h"
#include "support/CaptureStderr.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kRuntime = fs::path(KESTLY_TEST_XDG_BASE) / "shared-driver";
const fs::path kStateDir = kRuntime / "kestly-sim";
const fs::path kChildStdout = kRuntime / "child-stdout.txt";
const fs::path kChildStderr = kRuntime / "child-stderr.txt";
constexpr const char* kUpdateFlag = "--update-motor-control";
constexpr const char* kStartFlag = "--start";
constexpr const char* kMirrorFlag = "--mirror";
constexpr const char* kSpinFlag = "--spin";
constexpr const char* kKeepFlag = "--keep";

// Registers of card 0 the processes talk through.
constexpr uint32_t kMarker = 0x4000;
constexpr uint32_t kMirror = 0x4004; // the mirroring child's complement of kMarker
constexpr uint32_t kStarted = 0x4010;
constexpr uint32_t kStop = 0xFFFFFFFF;
constexpr uint32_t kStartedValue = 0xC41D;

std::string firstUseStderr;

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

// The child: starts the driver, says on stdout how many milliseconds that
// took, and marks card 0.
int Start() {
    const auto begin = std::chrono::steady_clock::now();
    GetNumCards();
    const auto took = std::chrono::steady_clock::now() - begin;
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    return RelOutPortL(0, kStarted, kStartedValue) == 0 ? 0 : 1;
}

// The child: keeps the complement of card 0's kMarker in kMirror until the
// marker reads kStop, for at most 20 s.
int Mirror() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const uint32_t value = RelInPortL(0, kMarker);
        if (value == kStop) {
            return 0;
        }
        RelOutPortL(0, kMirror, ~value);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}

// The child: as Mirror, in a tight loop with no pause between accesses, so
// that an access falls while the state file is cut short.
int Spin() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const uint32_t value = RelInPortL(0, kMarker);
        if (value == kStop) {
            return 0;
        }
        RelOutPortL(0, kMirror, ~value);
    }
    return 1;
}

// The child: for `ms` milliseconds writes a count to card 0's kMarker and
// reads it back; exits 0 when every read gave what was written.
int Keep(long ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint32_t count = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ++count;
        if (RelOutPortL(0, kMarker, count) != 0 || RelInPortL(0, kMarker) != count) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// A copy of this program started as a child, its stdout and stderr in
// kChildStdout and kChildStderr; `environment` adds to or overrides the
// test's. Killed when it outlives the test that started it.
class Child {
public:
    explicit Child(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        const std::string self = fs::read_symlink("/proc/self/exe");
        std::vector<std::string> argStrings = {self};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<std::string> envStrings;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const bool overridden =
                std::any_of(environment.begin(), environment.end(), [&](const auto& setting) {
                    return text.rfind(setting.first + "=", 0) == 0;
                });
            if (!overridden) {
                envStrings.push_back(text);
            }
        }
        for (const auto& [name, value] : environment) {
            envStrings.push_back(name + "=" + value);
        }
        std::vector<char*> argv;
        for (auto& arg : argStrings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& setting : envStrings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, kChildStdout.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kChildStderr.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&childPid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
            0) {
            childPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (childPid > 0) {
            kill(childPid, SIGKILL);
            waitpid(childPid, nullptr, 0);
        }
    }

    // Whether it has exited; its exit status, or -1 when it did not exit
    // normally, is then in Status().
    bool Exited() {
        if (childPid <= 0) {
            return true;
        }
        int status = 0;
        if (waitpid(childPid, &status, WNOHANG) != childPid) {
            return false;
        }
        childPid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    // Waits for its exit for at most `limit`, then kills it; the exit status,
    // or -1.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Exited() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Exited() ? exitStatus : -1;
    }

private:
    pid_t childPid = -1;
    int exitStatus = -1;
};

// Runs the child to its end and returns its exit status (-1: no normal exit).
int RunChild(int32_t card, uint32_t enable, uint32_t period) {
    Child child(
        {kUpdateFlag, std::to_string(card), std::to_string(enable), std::to_string(period)});
    return child.Wait();
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ChildStderr() {
    return ReadText(kChildStderr);
}

std::string Missing(int32_t card) {
    return "kestly-sim: " + sim::statePath(kStateDir.string(), card) +
           ": missing; the card starts afresh\n";
}

TEST(SharedCard, FirstUseMakesAPrivateStateFilePerCard) {
    EXPECT_EQ(firstUseStderr, Missing(0) + Missing(1));
    struct stat st {};
    ASSERT_EQ(lstat(kStateDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (const int32_t card : {0, 1}) {
        SCOPED_TRACE("card " + std::to_string(card));
        const std::string path = sim::statePath(kStateDir.string(), card);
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
        const uint32_t base = sim::blockBase(c.line);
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

// Reads card 0's marker until the child has exited and this process has
// said that it follows the path to a new file, for at most 10 s. Until it
// says so every read must be `own`, after it `fresh`. Returns this process's
// stderr meanwhile.
std::string ReadUntilFollowed(Child& child, uint32_t own, uint32_t fresh, int& ownReads) {
    const StderrRecorder recorder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool childDone = false;
    bool followed = false;
    while (!(childDone && followed) && std::chrono::steady_clock::now() < deadline) {
        const uint32_t value = RelInPortL(0, kMarker);
        // A line is written before the access that follows the path reads.
        followed = !recorder.Text().empty();
        EXPECT_EQ(value, followed ? fresh : own) << (followed ? "after" : "before") << " following";
        ownReads += followed ? 0 : 1;
        childDone = childDone || child.Exited();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return recorder.Text();
}

TEST(SharedCard, AHolderKeepsReadingItsOwnValuesWhileAnotherStartsAfresh) {
    const std::string path = sim::statePath(kStateDir.string(), 0);
    ASSERT_EQ(RelOutPortL(0, kMarker, 0x600D), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offsetof(sim::StateHeader, checksum));
        file.put('\x5A');
    }
    const std::string damaged = ReadText(path);
    const int oldFd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(oldFd, 0);

    Child child({kStartFlag});
    int ownReads = 0;
    const std::string holderStderr = ReadUntilFollowed(child, 0x600D, 0, ownReads);
    EXPECT_EQ(child.Wait(), 0);
    // The holder looks at its file's header every 100 ms, so either process
    // may be the first to find the damage: that one starts the card afresh
    // and the other uses the new file.
    const std::string childStderr = ChildStderr();
    if (childStderr.empty()) {
        EXPECT_EQ(holderStderr, "kestly-sim: " + path +
                                    ": overwritten while in use, now corrupt (header checksum); "
                                    "the card starts afresh\n");
    } else {
        EXPECT_EQ(childStderr,
                  "kestly-sim: " + path + ": corrupt (header checksum); the card starts afresh\n");
        EXPECT_GT(ownReads, 0) << "the holder read its own values while the other started";
        EXPECT_EQ(holderStderr, "kestly-sim: " + path + ": overwritten while in use; card 0 uses " +
                                    "the file now at this path\n")
            << "the header damaged in place";
    }

    std::string old(damaged.size() + 1, '\0');
    const ssize_t got = pread(oldFd, old.data(), old.size(), 0);
    old.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    EXPECT_EQ(old, damaged) << "the old file is untouched";
    struct stat oldNow {};
    ASSERT_EQ(fstat(oldFd, &oldNow), 0);
    close(oldFd);
    EXPECT_EQ(oldNow.st_nlink, 0u);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the path is a new file";
    EXPECT_EQ(RelInPortL(0, kStarted), kStartedValue) << "the holder shares the new card";
}

// A test before may have left kStop on card 0, which a child mirroring it
// would read as its end if it came before this process's first marker.
void ClearStop() {
    ASSERT_EQ(RelOutPortL(0, kMarker, 0), 0);
}

// Writes the marker on card 0, `pause` apart, until the other process mirrors
// it, for at most 10 s.
bool Mirrored(uint32_t value, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        RelOutPortL(0, kMarker, value);
        if (RelInPortL(0, kMirror) == ~value) {
            return true;
        }
        std::this_thread::sleep_for(pause);
    }
    return false;
}

TEST(SharedCard, BothProcessesFindEachOtherAgainAfterTheFilesAreDeleted) {
    ClearStop();
    Child mirror({kMirrorFlag});
    ASSERT_TRUE(Mirrored(1, std::chrono::milliseconds(2))) << "sharing before the reset";
    std::string holderStderr;
    std::string mirrorStderr;
    {
        const StderrRecorder recorder;
        for (const auto& entry : fs::directory_iterator(kStateDir)) {
            fs::remove(entry.path());
        }
        // The two would go on sharing the deleted file; what counts is that
        // both use the path again, where a new process finds them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((holderStderr.empty() || mirrorStderr.empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            RelInPortL(0, kMarker);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            holderStderr = recorder.Text();
            mirrorStderr = ChildStderr();
        }
        EXPECT_TRUE(Mirrored(2, std::chrono::milliseconds(2))) << "sharing after the reset";
        holderStderr = recorder.Text();
    }
    mirrorStderr = ChildStderr();
    ASSERT_EQ(RelOutPortL(0, kMarker, kStop), 0);
    EXPECT_EQ(mirror.Wait(), 0);
    Child newcomer({kStartFlag});
    ASSERT_EQ(newcomer.Wait(), 0);
    EXPECT_EQ(ChildStderr(), Missing(1))
        << "the newcomer finds card 0's file, which the two made; nobody used card 1";
    EXPECT_EQ(RelInPortL(0, kStarted), kStartedValue) << "and shares it with them";

    // One line from each: the first to look starts the card afresh, the other
    // finds that file at the path.
    const std::string prefix = "kestly-sim: " + sim::statePath(kStateDir.string(), 0) + ": ";
    const std::string afresh = "while in use; the card starts afresh\n";
    int startedAfresh = 0;
    for (const std::string& text : {holderStderr, mirrorStderr}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
        EXPECT_EQ(text.rfind(prefix, 0), 0u);
        startedAfresh += text.find(afresh) != std::string::npos ? 1 : 0;
        EXPECT_TRUE(text.find(afresh) != std::string::npos ||
                    text.find("while in use; card 0 uses the file now at this path\n") !=
                        std::string::npos);
    }
    EXPECT_EQ(startedAfresh, 1);
}

// Runs a command of the system (cp, truncate) and returns its exit status.
int RunCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> copies = args;
    for (auto& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// cp and truncate -s 0 change the file at the path in place, under the
// mappings of a process reading in a tight loop and of this one: each says so
// in one line, neither dies of SIGBUS, and both share the path's card again,
// with a newcomer too.
TEST(SharedCard, AFileCutShortOrCopiedOverInPlaceIsFollowedByEveryHolder) {
    ClearStop();
    Child spinner({kSpinFlag});
    ASSERT_TRUE(Mirrored(1, std::chrono::milliseconds(1)))
        << "sharing at first; the spinner said: " << ChildStderr();
    const std::string path = sim::statePath(kStateDir.string(), 0);
    const std::string other = sim::statePath(kStateDir.string(), 1);
    struct Case {
        const char* name;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"cp of card 1's file over card 0's", {"cp", other, path}},
        {"truncate -s 0", {"truncate", "-s", "0", path}},
    };
    uint32_t value = 2;
    std::size_t spinnerSeen = ReadText(kChildStderr).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string holderStderr;
        std::string spinnerStderr;
        {
            const StderrRecorder recorder;
            ASSERT_EQ(RunCommand(c.command), 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while ((holderStderr.empty() || spinnerStderr.empty()) &&
                   std::chrono::steady_clock::now() < deadline && !spinner.Exited()) {
                RelInPortL(0, kMarker);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                holderStderr = recorder.Text();
                spinnerStderr = ReadText(kChildStderr).substr(spinnerSeen);
            }
            ASSERT_FALSE(spinner.Exited()) << "the spinner died";
            EXPECT_TRUE(Mirrored(value++, std::chrono::milliseconds(1))) << "sharing again";
            holderStderr = recorder.Text();
        }
        const std::string all = ReadText(kChildStderr);
        spinnerStderr = all.substr(spinnerSeen);
        spinnerSeen = all.size();
        const std::string prefix = "kestly-sim: " + path + ": ";
        for (const std::string& text : {holderStderr, spinnerStderr}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line";
            EXPECT_EQ(text.rfind(prefix, 0), 0u);
            EXPECT_NE(text.find(" while in use"), std::string::npos);
        }
    }
    Child newcomer({kStartFlag});
    ASSERT_EQ(newcomer.Wait(), 0);
    EXPECT_EQ(RelInPortL(0, kStarted), kStartedValue) << "a newcomer shares the card";
    ASSERT_EQ(RelOutPortL(0, kMarker, kStop), 0);
    EXPECT_EQ(spinner.Wait(), 0) << "the spinner ran to its end (-1: killed, as by SIGBUS)";
}

// A build whose state file has another layout (a longer name field) names
// its files otherwise: the two run side by side, each on its own card,
// without ever starting the other's card afresh.
TEST(SharedCard, TwoBuildsOfDifferentLayoutsNeverResetEachOther) {
    const std::string before = ReadText(kChildStderr);
    Child wide({kKeepFlag, "1500"}, {{"LD_LIBRARY_PATH", KESTLY_WIDE_LAYOUT_DIR}});
    std::string holderStderr;
    {
        const StderrRecorder recorder;
        uint32_t count = 0x10000;
        bool kept = true;
        while (!wide.Exited()) {
            ++count;
            kept = kept && RelOutPortL(0, kMarker, count) == 0 && RelInPortL(0, kMarker) == count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(kept) << "this build read back every write";
        holderStderr = recorder.Text();
    }
    EXPECT_EQ(wide.Wait(), 0) << "the other build read back every write";
    EXPECT_EQ(holderStderr, "");
    // Its first use makes its own two files, and that is all it says.
    const std::string wideStderr = ChildStderr();
    EXPECT_EQ(std::count(wideStderr.begin(), wideStderr.end(), '\n'), 2) << wideStderr;
    EXPECT_EQ(wideStderr.find(sim::stateFileName(0)), std::string::npos) << wideStderr;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kStateDir)) {
        files += entry.path().extension() == ".state" ? 1 : 0;
    }
    EXPECT_EQ(files, 4) << "two cards of each layout";
}

// A runtime directory of its own for a child, with its kestly-sim directory.
fs::path ChildRuntime(const std::string& name) {
    const fs::path runtime = kRuntime / name;
    fs::remove_all(runtime);
    fs::create_directories(runtime / "kestly-sim");
    fs::permissions(runtime / "kestly-sim", fs::perms::owner_all);
    return runtime;
}

TEST(SharedCard, ALockHeldTooLongGivesPrivateCardsWithinTheWait) {
    const fs::path runtime = ChildRuntime("locked");
    const std::string dir = (runtime / "kestly-sim").string();
    std::string problem;
    bool busy = false;
    const auto held = sim::FolderLock::take(dir, std::chrono::milliseconds(0), problem, busy);
    ASSERT_TRUE(held.has_value()) << problem;

    // The lock is held for as long as the child may take, 10 s at most.
    Child child({kStartFlag}, {{"XDG_RUNTIME_DIR", runtime.string()}});
    ASSERT_EQ(child.Wait(std::chrono::seconds(10)), 0);
    const long startMs = std::strtol(ReadText(kChildStdout).c_str(), nullptr, 10);
    EXPECT_LT(startMs, 3000) << "the driver started within 3 s";
    EXPECT_EQ(ChildStderr(), "kestly-sim: " + dir + ": locked by another process for more than " +
                                 "2 s; the cards are private to this process\n");
    EXPECT_TRUE(fs::is_empty(dir)) << "private cards keep no file";
}

TEST(SharedCard, AHardLinkAtTheStatePathIsReplacedAndItsFileKept) {
    const fs::path runtime = ChildRuntime("linked");
    const fs::path victim = runtime / "notes.txt";
    std::ofstream(victim) << "keep me" << std::flush;
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    const std::string path = sim::statePath((runtime / "kestly-sim").string(), 0);
    ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);

    Child child({kStartFlag}, {{"XDG_RUNTIME_DIR", runtime.string()}});
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(ChildStderr(),
              "kestly-sim: " + path + ": a file with 2 links (removed); the card starts afresh\n" +
                  "kestly-sim: " + sim::statePath((runtime / "kestly-sim").string(), 1) +
                  ": missing; the card starts afresh\n");
    EXPECT_EQ(ReadText(victim), "keep me");
    struct stat victimStat {};
    struct stat pathStat {};
    ASSERT_EQ(stat(victim.c_str(), &victimStat), 0);
    ASSERT_EQ(stat(path.c_str(), &pathStat), 0);
    EXPECT_EQ(victimStat.st_nlink, 1u);
    EXPECT_NE(pathStat.st_ino, victimStat.st_ino);
    EXPECT_EQ(static_cast<std::size_t>(pathStat.st_size), sim::kStateFileSize);
}

// An older build's file is removed as a process starts, since no process
// uses it; a file of a layout that a running process uses stays.
TEST(SharedCard, AStartRemovesTheFilesOfALayoutNoProcessUses) {
    const fs::path runtime = ChildRuntime("other-layouts");
    const fs::path dir = runtime / "kestly-sim";
    for (const char* name : {"card0.v1.state", "card0.v2.state"}) {
        std::ofstream(dir / name) << "an older build's card";
        fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    const int held = open((dir / "card0.v2.state").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    Child child({kStartFlag}, {{"XDG_RUNTIME_DIR", runtime.string()}});
    ASSERT_EQ(child.Wait(), 0);
    close(held);
    EXPECT_EQ(ChildStderr(), "kestly-sim: " + (dir / "card0.v1.state").string() +
                                 ": of another layout and in no process's use; removed\n" +
                                 "kestly-sim: " + sim::statePath(dir.string(), 0) +
                                 ": missing; the card starts afresh\n" +
                                 "kestly-sim: " + sim::statePath(dir.string(), 1) +
                                 ": missing; the card starts afresh\n");
    EXPECT_FALSE(fs::exists(dir / "card0.v1.state"));
    EXPECT_TRUE(fs::exists(dir / "card0.v2.state"));
}

TEST(SharedCard, AMalformedSettingIsEchoedEscapedAndCut) {
    Child child({kStartFlag}, {{"KESTLY_SIM_PRIVATE", "1"},
                               {"KESTLY_SIM_CARDS", "2\nkestly-sim: forged line\x1B[2J"},
                               {"KESTLY_SIM_WRITE_STATUS", std::string(100000, '9')}});
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(ChildStderr(),
              "kestly-sim: ignoring KESTLY_SIM_CARDS='2\\nkestly-sim: forged line\\x1B[2J': not a "
              "number from 0 to 16\n"
              "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='" +
                  std::string(64, '9') + "…': not a status from 0 to 0xFFFF (decimal or 0x-hex)\n");
}

// A child made by fork() has none of its parent's threads, yet still looks
// at its card's file: it follows the path when the file is deleted, and so
// does the parent, onto the file the child made.
TEST(SharedCard, AForkedChildStillFollowsItsPath) {
    ASSERT_EQ(RelOutPortL(0, kMarker, 0xF0F0), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (RelInPortL(0, kMarker) != 0xF0F0) {
            _exit(2);
        }
        unlink(sim::statePath(kStateDir.string(), 0).c_str());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (RelInPortL(0, kMarker) == 0xF0F0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        _exit(RelInPortL(0, kMarker) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child kept the deleted file";

    const StderrRecorder recorder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RelInPortL(0, kMarker) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(RelInPortL(0, kMarker), 0u);
    EXPECT_EQ(recorder.Text(), "kestly-sim: " + sim::statePath(kStateDir.string(), 0) +
                                   ": replaced while in use; card 0 uses the file now at this "
                                   "path\n");
}

// fork() while other threads are inside driver calls: every child gets the
// driver's lock free, so its own calls under the lock (a query, a register
// space selection) return and it exits. A child that has not exited within
// 5 s hangs: it is ended by its id, and the test stops there.
TEST(SharedCard, ChildrenForkedWhileOtherThreadsCallTheDriverMakeTheirCalls) {
    constexpr int kChildren = 200;
    constexpr int kHammers = 3;
    std::atomic<bool> stop{false};
    std::vector<std::thread> hammers;
    for (int i = 0; i < kHammers; ++i) {
        hammers.emplace_back([&stop, i] {
            uint32_t ident = 0;
            char name[256];
            while (!stop.load(std::memory_order_relaxed)) {
                uint32_t size = sizeof name;
                QueryCardInfo(i % 2, &ident, nullptr, &size, name);
                RelChangeMapping(i % 2, false);
                RelInPortL(i % 2, kMarker);
            }
        });
    }
    int hung = 0;
    int failed = 0;
    for (int n = 0; n < kChildren; ++n) {
        const pid_t pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            break;
        }
        if (pid == 0) {
            uint32_t ident = 0;
            uint32_t size = 256;
            char name[256];
            const bool queried = QueryCardInfo(0, &ident, nullptr, &size, name) != 0;
            _exit(queried && ident == 0x0C60 && RelChangeMapping(1, false) == 0 ? 0 : 1);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (waited == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            hung = n + 1;
            break;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    stop = true;
    for (std::thread& hammer : hammers) {
        hammer.join();
    }
    EXPECT_EQ(hung, 0) << "the child that hung, counted from 1";
    EXPECT_EQ(failed, 0) << "of " << kChildren << " children";
}

} // namespace

// Started with the child flag, this is the child; otherwise the test, in its
// own runtime directory with shared cards whatever the environment says, and
// with the state files made afresh.
int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kUpdateFlag) == 0) {
        return UpdateMotorControl(static_cast<int32_t>(std::strtol(argv[2], nullptr, 10)),
                                  static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                                  static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
    }
    if (argc == 2 && std::strcmp(argv[1], kStartFlag) == 0) {
        return Start();
    }
    if (argc == 2 && std::strcmp(argv[1], kMirrorFlag) == 0) {
        return Mirror();
    }
    if (argc == 2 && std::strcmp(argv[1], kSpinFlag) == 0) {
        return Spin();
    }
    if (argc == 3 && std::strcmp(argv[1], kKeepFlag) == 0) {
        return Keep(std::strtol(argv[2], nullptr, 10));
    }
    setenv("XDG_RUNTIME_DIR", kRuntime.c_str(), 1);
    unsetenv("KESTLY_SIM_PRIVATE");
    unsetenv("KESTLY_SIM_CARDS");
    unsetenv("KESTLY_SIM_FAIL_QUERY");
    unsetenv("KESTLY_SIM_WRITE_STATUS");
    unsetenv("KESTLY_SIM_MAPPING_STATUS");
    unsetenv("KESTLY_SIM_FAIL_COUNT");
    fs::remove_all(kRuntime);
    fs::create_directories(kRuntime);
    firstUseStderr = CaptureStderr([] { GetNumCards(); });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
