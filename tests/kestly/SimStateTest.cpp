// The card state shared between processes: the file's header checks, the
// state directory, opening a state file whatever lies at its path, and two
// mappings (and two processes) working on one card. Every test works in a
// scratch directory of its own under the build tree.
#include "FolderLock.h"
#include "MappedState.h"
#include "SharedCard.h"
#include "SimCard.h"
#include "SimPulseOutput.h"
#include "StateFileFormat.h"
#include "StateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr sim::Space kMem = sim::Space::Memory;
const std::string kSize = std::to_string(sim::kStateFileSize);

// A fresh directory under the build tree, removed with everything in it.
class Scratch {
public:
    Scratch() {
        fs::create_directories(KESTLY_TEST_SCRATCH);
        std::string pattern = std::string(KESTLY_TEST_SCRATCH) + "/XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            fPath = pattern;
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(fPath, ignored);
    }

    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

using Bytes = std::vector<char>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    chmod(path.c_str(), mode);
}

// A valid state file of `card`, as bytes, with `marker` in memory at 0x4000.
Bytes ValidState(int32_t card, uint32_t marker = 0) {
    auto file = std::make_unique<sim::StateFile>();
    sim::initStateFile(*file, card);
    sim::WriteRegister(file->card, kMem, 0x4000, 4, marker);
    const char* begin = reinterpret_cast<const char*>(file.get());
    return Bytes(begin, begin + sizeof(sim::StateFile));
}

sim::StateHeader HeaderOf(const Bytes& bytes) {
    sim::StateHeader header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

void SetHeader(Bytes& bytes, const sim::StateHeader& header) {
    std::memcpy(bytes.data(), &header, sizeof header);
}

std::string Problem(const Bytes& bytes, int32_t card) {
    return sim::stateProblem(bytes.data(), bytes.size(), card).value_or("usable");
}

TEST(StateProblem, NamesWhatIsWrongWithTheBytes) {
    const Bytes valid = ValidState(0);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        std::string problem;
    };
    const auto header = [](const std::function<void(sim::StateHeader&)>& edit, bool fixChecksum) {
        return [edit, fixChecksum](Bytes& bytes) {
            sim::StateHeader h = HeaderOf(bytes);
            edit(h);
            if (fixChecksum) {
                h.checksum = sim::headerChecksum(h);
            }
            SetHeader(bytes, h);
        };
    };
    const Case cases[] = {
        {"a valid file", [](Bytes&) {}, "usable"},
        {"empty", [](Bytes& b) { b.clear(); }, "empty"},
        {"shorter than its header", [](Bytes& b) { b.resize(12); },
         "truncated (12 of " + kSize + " bytes)"},
        {"the header alone", [](Bytes& b) { b.resize(sizeof(sim::StateHeader)); },
         "truncated (" + std::to_string(sizeof(sim::StateHeader)) + " of " + kSize + " bytes)"},
        {"one byte short", [](Bytes& b) { b.pop_back(); },
         "truncated (" + std::to_string(sim::kStateFileSize - 1) + " of " + kSize + " bytes)"},
        {"one byte long", [](Bytes& b) { b.push_back(0); },
         std::to_string(sim::kStateFileSize + 1) + " bytes, not " + kSize},
        {"another magic", header([](sim::StateHeader& h) { h.magic = 0x4D49534C; }, true),
         "not a card state file"},
        {"another layout version", header([](sim::StateHeader& h) { h.version = 2; }, true),
         "layout version 00000002, not " + sim::versionText(sim::kStateVersion)},
        {"another card size", header([](sim::StateHeader& h) { h.cardSize += 4; }, true),
         "card state of " + std::to_string(sizeof(sim::SimCard) + 4) + " bytes, not " +
             std::to_string(sizeof(sim::SimCard))},
        {"checksum off by one bit", header([](sim::StateHeader& h) { h.checksum ^= 1; }, false),
         "corrupt (header checksum)"},
        {"version changed under the checksum",
         header([](sim::StateHeader& h) { h.version = 2; }, false), "corrupt (header checksum)"},
        {"card size changed under the checksum",
         header([](sim::StateHeader& h) { h.cardSize = 0; }, false), "corrupt (header checksum)"},
        {"card number changed under the checksum",
         header([](sim::StateHeader& h) { h.card = 1; }, false), "corrupt (header checksum)"},
        {"identity changed under the checksum",
         header([](sim::StateHeader& h) { h.identity ^= 1; }, false), "corrupt (header checksum)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = valid;
        c.change(bytes);
        EXPECT_EQ(Problem(bytes, 0), c.problem);
    }
    EXPECT_EQ(Problem(ValidState(1), 0), "holds card 1");
    EXPECT_EQ(Problem(ValidState(1), 1), "usable");
    EXPECT_NE(HeaderOf(ValidState(0)).identity, HeaderOf(ValidState(0)).identity)
        << "every file made has an identity of its own";
}

// The file name carries the layout version as 8 hexadecimal digits (that
// another layout gets another name, two builds side by side show:
// KestlySharedTest).
TEST(StateVersion, NamesTheFile) {
    EXPECT_EQ(sim::stateFileName(3), "card3.v" + sim::versionText(sim::kStateVersion) + ".state");
    EXPECT_EQ(sim::versionText(0x0A0B0C0D), "0a0b0c0d");
}

// Stands for the paths of a directory case: {f} the fallback in the home
// folder {s}/home, {s} the scratch directory, {u} the user id the call is
// made for, {me} the user running the test.
std::string Fill(std::string text, const std::string& scratch, uid_t uid) {
    const std::pair<std::string, std::string> marks[] = {
        {"{f}", "{s}/home/.local/state/kestly-sim"},
        {"{s}", scratch},
        {"{u}", std::to_string(uid)},
        {"{me}", std::to_string(getuid())}};
    for (const auto& [mark, value] : marks) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, mark.size(), value);
            at += value.size();
        }
    }
    return text;
}

void MakeDir(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

TEST(PrepareStateDirectory, UsesTheRuntimeDirectoryOrAFallbackInTheHomeFolder) {
    struct Case {
        const char* name;
        std::function<void(const std::string& scratch, uid_t uid)> plant;
        std::optional<std::string> runtime; // nothing: XDG_RUNTIME_DIR unset
        bool otherUser;                     // the call is made for a user id that is not ours
        const char* dir;                    // nullptr: no directory, private cards
        std::vector<std::string> messages;
        std::optional<std::string> stateHome = std::nullopt; // XDG_STATE_HOME; nothing: unset
        std::optional<std::string> home = "{s}/home";
    };
    const auto runDir = [](const std::string& s, uid_t) { MakeDir(s + "/run", 0755); };
    const auto elsewhere = [](const std::string& s) { MakeDir(s + "/elsewhere", 0700); };
    // The home folder with its .local/state, as a user's home has them.
    const auto stateHome = [](const std::string& s) {
        MakeDir(s + "/home", 0755);
        MakeDir(s + "/home/.local", 0700);
        MakeDir(s + "/home/.local/state", 0700);
    };
    const auto unsafeFallback = "kestly-sim: {f}: a symbolic link; the cards are private to this "
                                "process";
    const Case cases[] = {
        {"runtime directory", runDir, "{s}/run", false, "{s}/run/kestly-sim", {}},
        {"runtime directory already holding kestly-sim",
         [&](const std::string& s, uid_t u) {
             runDir(s, u);
             MakeDir(s + "/run/kestly-sim", 0700);
         },
         "{s}/run",
         false,
         "{s}/run/kestly-sim",
         {}},
        {"XDG_RUNTIME_DIR unset", {}, std::nullopt, false, "{f}", {}},
        {"XDG_RUNTIME_DIR empty", {}, "", false, "{f}", {}},
        {"XDG_STATE_HOME", {}, std::nullopt, false, "{s}/state/kestly-sim", {}, "{s}/state"},
        {"XDG_STATE_HOME relative",
         {},
         std::nullopt,
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_STATE_HOME='state': not an absolute path"},
         "state"},
        {"no home folder",
         {},
         std::nullopt,
         false,
         nullptr,
         {"kestly-sim: no home folder for the state files; the cards are private to this "
          "process"},
         std::nullopt,
         std::nullopt},
        {"home folder with a bidirectional override",
         {},
         "run",
         false,
         nullptr,
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='run': not an absolute path",
          "kestly-sim: ignoring the home folder '/home/\\xE2\\x80\\xAEuser': holds control "
          "characters; the cards are private to this process"},
         std::nullopt,
         "/home/\u202Euser"},
        {"fallback already there",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             MakeDir(s + "/home/.local/state/kestly-sim", 0700);
         },
         std::nullopt,
         false,
         "{f}",
         {}},
        {"relative runtime directory",
         {},
         "run",
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='run': not an absolute path; using {f}"}},
        {"runtime directory with a newline and an escape",
         {},
         "/run\n\x1B[2J",
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='/run\\n\\x1B[2J': holds control characters; "
          "using {f}"}},
        {"runtime directory with a lone C1 byte",
         {},
         "/run/\x9B"
         "2J",
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='/run/\\x9B2J': holds control characters; "
          "using {f}"}},
        {"runtime directory with a C1 code point",
         {},
         "/run/\u009B2J",
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='/run/\\xC2\\x9B2J': holds control characters; "
          "using {f}"}},
        {"runtime directory with a right-to-left isolate",
         {},
         "/run/\u2067x",
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='/run/\\xE2\\x81\\xA7x': holds control "
          "characters; using {f}"}},
        {"runtime directory longer than a path can be",
         {},
         "/" + std::string(5000, 'r'),
         false,
         "{f}",
         {"kestly-sim: ignoring XDG_RUNTIME_DIR='/" + std::string(63, 'r') +
          "…': longer than 4096 bytes; using {f}"}},
        {"missing runtime directory",
         {},
         "{s}/gone",
         false,
         "{f}",
         {"kestly-sim: {s}/gone/kestly-sim: No such file or directory; using {f}"}},
        {"kestly-sim open to others",
         [&](const std::string& s, uid_t u) {
             runDir(s, u);
             MakeDir(s + "/run/kestly-sim", 0755);
         },
         "{s}/run",
         false,
         "{f}",
         {"kestly-sim: {s}/run/kestly-sim: mode 0755, not 0700; using {f}"}},
        {"kestly-sim a symbolic link to a good directory",
         [&](const std::string& s, uid_t u) {
             runDir(s, u);
             elsewhere(s);
             ASSERT_EQ(symlink((s + "/elsewhere").c_str(), (s + "/run/kestly-sim").c_str()), 0);
         },
         "{s}/run",
         false,
         "{f}",
         {"kestly-sim: {s}/run/kestly-sim: a symbolic link; using {f}"}},
        {"fallback a symbolic link",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             elsewhere(s);
             ASSERT_EQ(
                 symlink((s + "/elsewhere").c_str(), (s + "/home/.local/state/kestly-sim").c_str()),
                 0);
         },
         std::nullopt,
         false,
         nullptr,
         {unsafeFallback}},
        {"fallback open to others",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             MakeDir(s + "/home/.local/state/kestly-sim", 0777);
         },
         std::nullopt,
         false,
         nullptr,
         {"kestly-sim: {f}: mode 0777, not 0700; the cards are private to this process"}},
        {"fallback a file",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             WriteBytes(s + "/home/.local/state/kestly-sim", {'x'});
         },
         std::nullopt,
         false,
         nullptr,
         {"kestly-sim: {f}: not a directory; the cards are private to this process"}},
        {"fallback of another user",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             MakeDir(s + "/home/.local/state/kestly-sim", 0700);
         },
         std::nullopt,
         true,
         nullptr,
         {"kestly-sim: {f}: owned by user {me}; the cards are private to this process"}},
        {"neither usable",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             elsewhere(s);
             ASSERT_EQ(
                 symlink((s + "/elsewhere").c_str(), (s + "/home/.local/state/kestly-sim").c_str()),
                 0);
         },
         "{s}/gone",
         false,
         nullptr,
         {"kestly-sim: {s}/gone/kestly-sim: No such file or directory; using {f}", unsafeFallback}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scratch scratch;
        const std::string& s = scratch.Path();
        ASSERT_FALSE(s.empty());
        const uid_t uid = c.otherUser ? getuid() + 1 : getuid();
        if (c.plant) {
            c.plant(s, uid);
        }
        const std::string runtime = c.runtime ? Fill(*c.runtime, s, uid) : "";
        const std::string stateHomeText = c.stateHome ? Fill(*c.stateHome, s, uid) : "";
        const std::string homeText = c.home ? Fill(*c.home, s, uid) : "";
        std::vector<std::string> messages;
        const auto dir = sim::prepareStateFolder(
            c.runtime ? runtime.c_str() : nullptr, c.stateHome ? stateHomeText.c_str() : nullptr,
            c.home ? homeText.c_str() : nullptr, uid, messages);
        std::vector<std::string> expected;
        for (const auto& message : c.messages) {
            expected.push_back(Fill(Fill(message, s, uid), s, uid));
        }
        EXPECT_EQ(messages, expected);
        if (c.dir == nullptr) {
            EXPECT_EQ(dir, std::nullopt);
            continue;
        }
        ASSERT_EQ(dir, Fill(Fill(c.dir, s, uid), s, uid));
        struct stat st {};
        ASSERT_EQ(lstat(dir->c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
    }
}

// In a home folder of the usual mode 0755, another user can make nothing, so
// the fallback cannot be taken first; where the folders leading to it are
// missing, they are made 0700.
TEST(PrepareStateDirectory, AnotherUserCannotTakeTheFallbackFirst) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    const Scratch scratch;
    const std::string home = scratch.Path() + "/home";
    MakeDir(home, 0755);
    chmod(scratch.Path().c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
            _exit(2);
        }
        // What another user would do: make the folders first, open to all.
        const bool made = mkdir((home + "/.local").c_str(), 0777) == 0;
        _exit(made ? 1 : errno == EACCES ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user made it; 2: no user switch";

    std::vector<std::string> messages;
    const auto dir =
        sim::prepareStateFolder("/nonexistent", nullptr, home.c_str(), getuid(), messages);
    ASSERT_EQ(dir, home + "/.local/state/kestly-sim");
    EXPECT_EQ(messages, std::vector<std::string>{"kestly-sim: /nonexistent/kestly-sim: No such "
                                                 "file or directory; using " +
                                                 *dir});
    for (const std::string& folder : {home + "/.local", home + "/.local/state", *dir}) {
        SCOPED_TRACE(folder);
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
    }
}

TEST(PrepareStateDirectory, MakesItsDirectory0700WhateverTheUmask) {
    const Scratch scratch;
    const mode_t saved = umask(0277);
    std::vector<std::string> messages;
    const auto dir =
        sim::prepareStateFolder(nullptr, nullptr, scratch.Path().c_str(), getuid(), messages);
    umask(saved);
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(messages.empty());
    struct stat st {};
    ASSERT_EQ(lstat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A state directory in a scratch directory, and the path of card 0's file.
class StateDir : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(fScratch.Path().empty());
        fDir = fScratch.Path() + "/state";
        MakeDir(fDir, 0700);
        fPath = sim::statePath(fDir, 0);
    }

    std::string Afresh(const std::string& reason) const {
        return "kestly-sim: " + fPath + ": " + reason + "; the card starts afresh";
    }

    // What must hold of a card 0 file whatever was at its path before: a
    // private regular file of this user, of the full size, valid, and the
    // very file the mapping writes to.
    void ExpectUsableFile(sim::MappedState& state) const {
        struct stat st {};
        ASSERT_EQ(lstat(fPath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), sim::kStateFileSize);
        EXPECT_EQ(Problem(ReadBytes(fPath), 0), "usable");

        ASSERT_EQ(sim::WriteRegister(state.card(), kMem, 0x4004, 4, 0x11223344), 0);
        const Bytes bytes = ReadBytes(fPath);
        const std::size_t at =
            offsetof(sim::StateFile, card) + offsetof(sim::SimCard, memory) + 0x4004;
        ASSERT_GE(bytes.size(), at + 4);
        EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  (Bytes{0x44, 0x33, 0x22, 0x11}));
    }

    Scratch fScratch;
    std::string fDir;
    std::string fPath;
};

TEST_F(StateDir, StartsAfreshWhateverIsWrongWithTheFile) {
    const std::string victim = fScratch.Path() + "/victim.state";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string reason; // empty: the file is used as it is
    };
    const auto plantBytes = [this](const std::function<void(Bytes&)>& change) {
        return [this, change] {
            Bytes bytes = ValidState(0, 0xC0FFEE);
            change(bytes);
            WriteBytes(fPath, bytes);
        };
    };
    const auto linkTo = [this](const std::string& target) {
        return [this, target] { ASSERT_EQ(symlink(target.c_str(), fPath.c_str()), 0); };
    };
    const Case cases[] = {
        {"a valid file is kept", plantBytes([](Bytes&) {}), ""},
        {"missing", [] {}, "missing"},
        {"empty", plantBytes([](Bytes& b) { b.clear(); }), "empty"},
        {"truncated", plantBytes([](Bytes& b) { b.resize(100); }),
         "truncated (100 of " + kSize + " bytes)"},
        {"too long", plantBytes([](Bytes& b) { b.resize(b.size() + 4096); }),
         std::to_string(sim::kStateFileSize + 4096) + " bytes, not " + kSize},
        {"another layout version", plantBytes([](Bytes& b) {
             sim::StateHeader h = HeaderOf(b);
             h.version = 2;
             h.checksum = sim::headerChecksum(h);
             SetHeader(b, h);
         }),
         "layout version 00000002, not " + sim::versionText(sim::kStateVersion)},
        {"corrupt checksum", plantBytes([](Bytes& b) {
             sim::StateHeader h = HeaderOf(b);
             h.checksum ^= 0x80000000u;
             SetHeader(b, h);
         }),
         "corrupt (header checksum)"},
        {"not a state file", plantBytes([](Bytes& b) { std::fill(b.begin(), b.end(), 'Z'); }),
         "not a card state file"},
        {"another card's file", [this] { WriteBytes(fPath, ValidState(1)); }, "holds card 1"},
        {"readable by others", [this] { WriteBytes(fPath, ValidState(0, 0xC0FFEE), 0644); },
         "mode 0644, not 0600 (removed)"},
        {"mode 0000", [this] { WriteBytes(fPath, ValidState(0, 0xC0FFEE), 0000); },
         "mode 0000, not 0600 (removed)"},
        {"read-only", [this] { WriteBytes(fPath, ValidState(0, 0xC0FFEE), 0400); },
         "mode 0400, not 0600 (removed)"},
        {"set-user-id", [this] { WriteBytes(fPath, ValidState(0, 0xC0FFEE), 04600); },
         "mode 4600, not 0600 (removed)"},
        {"a symbolic link to a valid state file", linkTo(victim), "a symbolic link (removed)"},
        {"a dangling symbolic link", linkTo(fScratch.Path() + "/nowhere"),
         "a symbolic link (removed)"},
        {"a named pipe", [this] { ASSERT_EQ(mkfifo(fPath.c_str(), 0600), 0); },
         "not a regular file (removed)"},
        {"a hard link to another file of the user",
         [&] { ASSERT_EQ(link(victim.c_str(), fPath.c_str()), 0); },
         "a file with 2 links (removed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(fPath, ignored);
        fs::remove(fScratch.Path() + "/nowhere", ignored);
        WriteBytes(victim, ValidState(0, 0xBAD), 0600);
        const Bytes victimBefore = ReadBytes(victim);
        c.plant();
        // What was at the path, as a process that has it open sees it.
        struct stat before {};
        const bool wasFile = lstat(fPath.c_str(), &before) == 0 && S_ISREG(before.st_mode);
        const Bytes bytesBefore = wasFile ? ReadBytes(fPath) : Bytes{};
        const int oldFd = wasFile ? open(fPath.c_str(), O_RDONLY) : -1;

        std::vector<std::string> messages;
        auto state = sim::MappedState::open(fDir, 0, messages);
        ASSERT_TRUE(state.has_value());
        if (oldFd >= 0) {
            Bytes after(bytesBefore.size() + 1);
            const ssize_t got = pread(oldFd, after.data(), after.size(), 0);
            close(oldFd);
            after.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            EXPECT_EQ(after, bytesBefore) << "the file that was there is never changed";
            struct stat now {};
            ASSERT_EQ(lstat(fPath.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino != before.st_ino, !c.reason.empty())
                << "a card started afresh is a new file at the path";
            EXPECT_EQ(now.st_nlink, 1u);
        }
        if (c.reason.empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(sim::ReadRegister(state->card(), kMem, 0x4000, 4), 0xC0FFEEu);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{Afresh(c.reason)});
            EXPECT_EQ(sim::ReadRegister(state->card(), kMem, 0x4000, 4), 0u);
        }
        EXPECT_STREQ(state->card().name, "Brenlow simulated card 0");
        EXPECT_EQ(sim::ReadRegister(state->card(), kMem, 0x11C, 4), 2u) << "line 0's period";
        ExpectUsableFile(*state);

        EXPECT_EQ(ReadBytes(victim), victimBefore) << "a link's target is never touched";
        EXPECT_FALSE(fs::exists(fs::symlink_status(fScratch.Path() + "/nowhere")));
    }
}

TEST_F(StateDir, ReplacesALinkOrFileThatAnotherUserPlanted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    const std::string victim = fScratch.Path() + "/victim";
    struct Case {
        const char* name;
        bool link;
        std::string reason;
    };
    const Case cases[] = {
        {"a symbolic link of user 65534", true, "a symbolic link (removed)"},
        {"a valid state file of user 65534", false, "owned by user 65534 (removed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(fPath, ignored);
        WriteBytes(victim, {'k', 'e', 'e', 'p'}, 0640);
        if (c.link) {
            ASSERT_EQ(symlink(victim.c_str(), fPath.c_str()), 0);
        } else {
            WriteBytes(fPath, ValidState(0, 0xC0FFEE));
        }
        ASSERT_EQ(lchown(fPath.c_str(), kNobody, kNobody), 0);

        std::vector<std::string> messages;
        auto state = sim::MappedState::open(fDir, 0, messages);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(messages, std::vector<std::string>{Afresh(c.reason)});
        EXPECT_EQ(sim::ReadRegister(state->card(), kMem, 0x4000, 4), 0u);
        ExpectUsableFile(*state);

        struct stat st {};
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(ReadBytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, getuid());
    }
}

TEST_F(StateDir, ADirectoryInTheWayLeavesTheCardPrivate) {
    MakeDir(fPath, 0700);
    std::vector<std::string> messages;
    EXPECT_FALSE(sim::MappedState::open(fDir, 0, messages).has_value());
    EXPECT_EQ(messages, std::vector<std::string>{"kestly-sim: " + fPath +
                                                 ": a directory; card 0 is private to this "
                                                 "process"});
    EXPECT_TRUE(fs::is_directory(fPath)) << "left where it was";
}

TEST_F(StateDir, EachCardHasItsOwnFile) {
    std::vector<std::string> messages;
    auto card0 = sim::MappedState::open(fDir, 0, messages);
    auto card3 = sim::MappedState::open(fDir, 3, messages);
    ASSERT_TRUE(card0 && card3);
    EXPECT_EQ(messages, (std::vector<std::string>{Afresh("missing"),
                                                  "kestly-sim: " + fDir + "/card3.v" +
                                                      sim::versionText(sim::kStateVersion) +
                                                      ".state: missing; the card starts afresh"}));
    EXPECT_STREQ(card3->card().name, "Brenlow simulated card 3");
    ASSERT_EQ(sim::WriteRegister(card0->card(), kMem, 0x4000, 4, 7), 0);
    EXPECT_EQ(sim::ReadRegister(card3->card(), kMem, 0x4000, 4), 0u);
}

TEST_F(StateDir, TwoMappingsShareOneCard) {
    std::vector<std::string> messages;
    auto first = sim::MappedState::open(fDir, 0, messages);
    auto second = sim::MappedState::open(fDir, 0, messages);
    ASSERT_TRUE(first && second);
    ASSERT_NE(&first->card(), &second->card()) << "two mappings, not one";
    EXPECT_EQ(messages, std::vector<std::string>{Afresh("missing")}) << "started once";

    ASSERT_EQ(sim::WriteRegister(first->card(), kMem, 0x4000, 4, 0xDEADBEEF), 0);
    EXPECT_EQ(sim::ReadRegister(second->card(), kMem, 0x4000, 4), 0xDEADBEEFu);
    ASSERT_EQ(sim::WriteRegister(second->card(), sim::Space::Io, 3, 1, 0x80), 0);
    EXPECT_EQ(sim::ReadRegister(first->card(), sim::Space::Io, 3, 1), 0x80u);

    ASSERT_EQ(sim::WriteRegister(first->card(), kMem, sim::kPeriodCountOffset, 4, 1250), 0);
    ASSERT_EQ(sim::WriteRegister(first->card(), kMem, sim::kEnableOffset, 4, 0x0B), 0);
    EXPECT_EQ(sim::ReadRegister(second->card(), kMem, sim::BlockBase(20) + 0x1C, 4), 1250u);
}

TEST_F(StateDir, ALockHeldElsewhereIsWaitedForAtMostTheGivenTime) {
    std::string problem;
    bool busy = false;
    const auto held = sim::FolderLock::take(fDir, std::chrono::milliseconds(0), problem, busy);
    ASSERT_TRUE(held.has_value()) << problem;
    const auto second = sim::FolderLock::take(fDir, std::chrono::milliseconds(50), problem, busy);
    EXPECT_FALSE(second.has_value());
    EXPECT_TRUE(busy);
    EXPECT_EQ(problem, "locked by another process for more than 50 ms");

    const auto missing =
        sim::FolderLock::take(fDir + "/gone", std::chrono::milliseconds(0), problem, busy);
    EXPECT_FALSE(missing.has_value());
    EXPECT_FALSE(busy);
    EXPECT_EQ(problem, "opening it: No such file or directory");
}

using std::chrono::milliseconds;
constexpr uint32_t kMarker = 0x4000;

// Two cards of one file, as two processes hold them, on a clock the test
// moves: the first check is due kCheckInterval after the start.
class Following : public StateDir {
protected:
    void SetUp() override {
        StateDir::SetUp();
        std::vector<std::string> messages;
        auto first = sim::MappedState::open(fDir, 0, messages);
        auto second = sim::MappedState::open(fDir, 0, messages);
        ASSERT_TRUE(first && second);
        fFirst.emplace(fDir, 0, std::move(*first), kStart);
        fSecond.emplace(fDir, 0, std::move(*second), kStart);
        ASSERT_EQ(Write(*fFirst, kStart, 0x600D), std::vector<std::string>{});
    }

    // Writes the marker register at time `now`; the lines the access wrote.
    static std::vector<std::string> Write(sim::SharedCard& card, milliseconds now, uint32_t value) {
        std::vector<std::string> messages;
        sim::WriteRegister(card.card(now, messages), kMem, kMarker, 4, value);
        return messages;
    }

    // Reads the marker register at time `now`, with the lines the access wrote.
    static std::pair<uint32_t, std::vector<std::string>> Read(sim::SharedCard& card,
                                                              milliseconds now) {
        std::vector<std::string> messages;
        const uint32_t value = sim::ReadRegister(card.card(now, messages), kMem, kMarker, 4);
        return {value, messages};
    }

    std::string Line(const std::string& text) const { return "kestly-sim: " + fPath + ": " + text; }

    static constexpr milliseconds kStart{1000};
    static constexpr milliseconds kDue = kStart + sim::kCheckInterval;
    std::optional<sim::SharedCard> fFirst;
    std::optional<sim::SharedCard> fSecond;
};

TEST_F(Following, AHolderKeepsItsFileWhileAnotherStartsAfreshThenFollows) {
    // Damaged in place: the holders notice at their next check.
    {
        std::fstream file(fPath, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offsetof(sim::StateHeader, checksum));
        file.put('\x5A');
    }
    const Bytes damaged = ReadBytes(fPath);
    const int oldFd = open(fPath.c_str(), O_RDONLY);
    ASSERT_GE(oldFd, 0);

    std::vector<std::string> messages;
    auto third = sim::MappedState::open(fDir, 0, messages);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(messages, std::vector<std::string>{Afresh("corrupt (header checksum)")});

    EXPECT_EQ(Read(*fFirst, kDue - milliseconds(1)),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "its own values until the check is due";
    Bytes old(damaged.size());
    ASSERT_EQ(pread(oldFd, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
    EXPECT_EQ(old, damaged) << "the old file is untouched";
    struct stat st {};
    ASSERT_EQ(fstat(oldFd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u) << "the path is a new file";
    close(oldFd);

    const std::string follows =
        Line("overwritten while in use; card 0 uses the file now at this path");
    EXPECT_EQ(Read(*fFirst, kDue), std::make_pair(0u, std::vector<std::string>{follows}));
    EXPECT_EQ(Read(*fSecond, kDue), std::make_pair(0u, std::vector<std::string>{follows}));
    ASSERT_EQ(Write(*fFirst, kDue, 0xF00D), std::vector<std::string>{});
    EXPECT_EQ(sim::ReadRegister(third->card(), kMem, kMarker, 4), 0xF00Du) << "shared again";
    EXPECT_EQ(Read(*fSecond, kDue + sim::kCheckInterval),
              std::make_pair(0xF00Du, std::vector<std::string>{}))
        << "a file that stays is not opened again";
}

// The driver's reads take no lock, so another thread may read through the
// card while a call follows its path: the card never moves, and a read sees
// the old file or the new one.
TEST_F(Following, AReaderInAnotherThreadSeesTheOldFileOrTheNewWhileTheCardFollows) {
    const sim::SimCard* card = &fFirst->card();
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<uint32_t> strange{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const uint32_t value = sim::ReadRegister(*card, kMem, kMarker, 4);
            if (value != 0x600D && value != 0) {
                strange.store(value, std::memory_order_relaxed);
            }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    milliseconds now = kDue;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const long before = reads.load();
        while (reads.load() < before + 100) {
            std::this_thread::yield();
        }
        fs::remove(fPath);
        std::vector<std::string> messages;
        fFirst->check(now, messages);
        ASSERT_EQ(messages, std::vector<std::string>{Line("removed while in use; the card "
                                                          "starts afresh")});
        ASSERT_EQ(&fFirst->card(), card) << "followed in place";
        EXPECT_EQ(sim::ReadRegister(fFirst->card(), kMem, kMarker, 4), 0u) << "the new file";
        ASSERT_EQ(Write(*fFirst, now, 0x600D), std::vector<std::string>{});
        now += sim::kCheckInterval;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(strange.load(), 0u);
}

TEST_F(Following, CheckLooksAtOnceAndPutsTheNextLookAnIntervalLater) {
    fs::remove(fPath);
    std::vector<std::string> messages;
    fFirst->check(kStart + milliseconds(1), messages);
    EXPECT_EQ(messages,
              std::vector<std::string>{Line("removed while in use; the card starts afresh")});
    fs::remove(fPath);
    EXPECT_EQ(Read(*fFirst, kDue), std::make_pair(0u, std::vector<std::string>{}))
        << "the next look is due an interval after the forced one";
    EXPECT_EQ(Read(*fFirst, kDue + milliseconds(1)),
              std::make_pair(0u, std::vector<std::string>{
                                     Line("removed while in use; the card starts afresh")}));
}

TEST_F(Following, DeletedFilesAreNoticedAndBothFindEachOtherAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> remove;
    };
    const Case cases[] = {
        {"the file", [](const std::string& dir) { fs::remove(sim::statePath(dir, 0)); }},
        {"the whole directory", [](const std::string& dir) { fs::remove_all(dir); }},
    };
    milliseconds now = kDue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.remove(fDir);
        EXPECT_EQ(Write(*fFirst, now, 1),
                  (std::vector<std::string>{Line("removed while in use; the card starts afresh")}));
        EXPECT_EQ(Read(*fSecond, now),
                  std::make_pair(1u, std::vector<std::string>{
                                         Line("replaced while in use; card 0 uses the file now at "
                                              "this path")}));
        EXPECT_EQ(Problem(ReadBytes(fPath), 0), "usable");
        struct stat st {};
        ASSERT_EQ(lstat(fDir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        now += sim::kCheckInterval;
    }
}

TEST_F(Following, AnAccessNeverWaitsForTheLock) {
    fs::remove(fPath);
    std::string problem;
    bool busy = false;
    auto held = sim::FolderLock::take(fDir, milliseconds(0), problem, busy);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(Read(*fFirst, kDue), std::make_pair(0x600Du, std::vector<std::string>{}))
        << "the old file, until the lock is free";
    held.reset();
    EXPECT_EQ(Read(*fFirst, kDue + milliseconds(50)),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "looked at again one interval later";
    EXPECT_EQ(Read(*fFirst, kDue + sim::kCheckInterval),
              std::make_pair(0u, std::vector<std::string>{
                                     Line("removed while in use; the card starts afresh")}));
}

TEST_F(Following, APathThatCannotBeOpenedAgainIsSaidOnceAndTriedUntilItCan) {
    fs::remove(fPath);
    MakeDir(fPath, 0700);
    EXPECT_EQ(Read(*fFirst, kDue),
              std::make_pair(0x600Du, std::vector<std::string>{Line(
                                          "replaced while in use, and opening it again failed (a "
                                          "directory); card 0 goes on alone and tries again")}));
    EXPECT_EQ(Read(*fFirst, kDue + 10 * sim::kCheckInterval),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "tried again, and said nothing";
    ASSERT_EQ(Write(*fFirst, kDue, 7), std::vector<std::string>{});
    EXPECT_EQ(Read(*fSecond, kStart).first, 7u) << "the two holders still share the old file";

    fs::remove(fPath);
    EXPECT_EQ(Read(*fFirst, kDue + 11 * sim::kCheckInterval),
              std::make_pair(0u, std::vector<std::string>{
                                     Line("removed while in use; the card starts afresh")}));
    EXPECT_EQ(Read(*fSecond, kDue).second,
              std::vector<std::string>{
                  Line("replaced while in use; card 0 uses the file now at this path")});
}

// What cp and truncate do: the file at the path stays the same, its bytes
// change under the mappings. An access to a mapping whose file was cut short
// reads zeros instead of faulting; at the next check the card follows the path.
TEST_F(Following, AFileCutShortOrOverwrittenInPlaceIsFollowed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool accessInBetween; // an access before the check, while the file is short
        std::string line;
        uint32_t marker; // read after following
    };
    const auto copyOver = [](const Bytes& bytes) {
        return [bytes](const std::string& path) {
            // As cp writes over an existing file: truncated, then written.
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(fd);
        };
    };
    const auto cut = [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); };
    const Case cases[] = {
        {"truncate -s 0, then an access", cut, true,
         "truncated while in use, now empty; the card starts afresh", 0},
        {"truncate -s 0, no access", cut, false,
         "truncated while in use, now empty; the card starts afresh", 0},
        {"cp of another card's file", copyOver(ValidState(1, 0xBEEF)), true,
         "overwritten while in use, now holds card 1; the card starts afresh", 0},
        {"cp of another file of this card", copyOver(ValidState(0, 0xBEEF)), true,
         "overwritten while in use; card 0 uses the file now at this path", 0xBEEF},
        {"cut to half", [](const std::string& path) { truncate(path.c_str(), 4096); }, true,
         "truncated while in use, now truncated (4096 of " + kSize +
             " bytes); the card starts afresh",
         0},
    };
    milliseconds now = kDue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Write(*fFirst, now - milliseconds(1), 0x600D), std::vector<std::string>{});
        c.change(fPath);
        if (c.accessInBetween) {
            EXPECT_EQ(Read(*fFirst, now - milliseconds(1)).second, std::vector<std::string>{})
                << "no line before the check";
        }
        EXPECT_EQ(Read(*fFirst, now),
                  std::make_pair(c.marker, std::vector<std::string>{Line(c.line)}));
        const std::string how = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(Read(*fSecond, now),
                  std::make_pair(c.marker, std::vector<std::string>{Line(
                                               how + " while in use; card 0 uses the file now at "
                                                     "this path")}));
        ASSERT_EQ(Write(*fFirst, now, 0xF00D), std::vector<std::string>{});
        EXPECT_EQ(Read(*fSecond, now).first, 0xF00Du) << "the two share the path's file again";
        std::vector<std::string> messages;
        auto newcomer = sim::MappedState::open(fDir, 0, messages);
        ASSERT_TRUE(newcomer.has_value());
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(sim::ReadRegister(newcomer->card(), kMem, kMarker, 4), 0xF00Du)
            << "and with a newcomer";
        ExpectUsableFile(*newcomer);
        now += sim::kCheckInterval;
    }
}

// A tmpfs of `size` mounted at `at` for as long as it lives.
class SmallFileSystem {
public:
    SmallFileSystem(std::string at, const std::string& size)
        : fAt(std::move(at)) {
        mkdir(fAt.c_str(), 0700);
        const std::string options = "size=" + size + ",mode=0700";
        if (mount("tmpfs", fAt.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            fError = std::strerror(errno);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (fError.empty()) {
            umount2(fAt.c_str(), MNT_DETACH);
        }
        rmdir(fAt.c_str());
    }

    // Why it could not be mounted; empty when it was.
    const std::string& Error() const { return fError; }

private:
    std::string fAt;
    std::string fError;
};

TEST(FollowingOnAFullDisk, AFailedOpeningIsTriedAgainUntilThereIsSpace) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const SmallFileSystem small(scratch.Path() + "/small", "1m");
    if (!small.Error().empty()) {
        GTEST_SKIP() << "mounting a small tmpfs failed (" << small.Error()
                     << "); it needs root or CAP_SYS_ADMIN";
    }
    const std::string dir = scratch.Path() + "/small/kestly-sim";
    MakeDir(dir, 0700);
    const std::string path = sim::statePath(dir, 0);
    std::vector<std::string> messages;
    auto first = sim::MappedState::open(dir, 0, messages);
    auto second = sim::MappedState::open(dir, 0, messages);
    ASSERT_TRUE(first && second);
    const milliseconds start{1000};
    sim::SharedCard holder(dir, 0, std::move(*first), start);
    sim::SharedCard other(dir, 0, std::move(*second), start);
    const auto read = [](sim::SharedCard& card, milliseconds now) {
        std::vector<std::string> lines;
        const uint32_t value = sim::ReadRegister(card.card(now, lines), kMem, kMarker, 4);
        return std::make_pair(value, lines);
    };
    messages.clear();
    sim::WriteRegister(holder.card(start, messages), kMem, kMarker, 4, 0x600D);

    // The deleted file stays while it is mapped; the rest of the space goes.
    const std::string filler = scratch.Path() + "/small/filler";
    {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(65536, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    ASSERT_EQ(unlink(path.c_str()), 0);
    const std::string line = "kestly-sim: " + path + ": removed while in use";
    milliseconds now = start + sim::kCheckInterval;
    EXPECT_EQ(read(holder, now),
              std::make_pair(0x600Du,
                             std::vector<std::string>{
                                 line + ", and opening it again failed (reserving space: No space "
                                        "left on device); card 0 goes on alone and tries again"}));
    for (int check = 0; check < 3; ++check) {
        now += sim::kCheckInterval;
        EXPECT_EQ(read(holder, now), std::make_pair(0x600Du, std::vector<std::string>{}))
            << "tried again, said once";
    }
    EXPECT_FALSE(fs::exists(path + ".new")) << "nothing half made is left";

    ASSERT_EQ(unlink(filler.c_str()), 0);
    now += sim::kCheckInterval;
    EXPECT_EQ(read(holder, now),
              std::make_pair(0u, std::vector<std::string>{line + "; the card starts afresh"}));
    EXPECT_EQ(read(other, now).second,
              std::vector<std::string>{"kestly-sim: " + path +
                                       ": replaced while in use; card 0 uses the file now at this "
                                       "path"});
    sim::WriteRegister(holder.card(now, messages), kMem, kMarker, 4, 0xF00D);
    EXPECT_EQ(read(other, now).first, 0xF00Du) << "shared again";
}

// Registers the two processes write at once: an aligned 32-bit register, an
// aligned 16-bit register sharing a word with nothing else written, and one
// byte each of a shared word.
constexpr uint32_t kWordRegister = 0x4000;
constexpr uint32_t kHalfRegister = 0x4012;
constexpr uint32_t kByteRegisters = 0x4020; // child +0, parent +1
constexpr uint32_t kReadyRegister = 0x4030;
// Enough rounds that a store made byte by byte, or a byte write that puts
// back a stale word, shows up even with both processes on one busy core.
constexpr int kRounds = 1000000;

// Writes its own two patterns in turn and reads after every write; counts the
// reads that are neither of the two processes' patterns (a torn register) and
// the times its own byte did not read back (a neighbour's write lost it).
int Hammer(sim::SimCard& card, const uint32_t patterns[2], unsigned byte) {
    int faults = 0;
    const auto whole = [](uint32_t v) {
        return v == 0xAAAAAAAA || v == 0x55555555 || v == 0xFFFFFFFF || v == 0x00000000;
    };
    for (int i = 0; i < kRounds; ++i) {
        const uint32_t pattern = patterns[i % 2];
        sim::WriteRegister(card, kMem, kWordRegister, 4, pattern);
        faults += whole(sim::ReadRegister(card, kMem, kWordRegister, 4)) ? 0 : 1;
        sim::WriteRegister(card, kMem, kHalfRegister, 2, pattern);
        faults += whole(sim::ReadRegister(card, kMem, kHalfRegister, 2) * 0x10001u) ? 0 : 1;
        const auto mine = static_cast<uint8_t>(i);
        sim::WriteRegister(card, kMem, kByteRegisters + byte, 1, mine);
        faults += sim::ReadRegister(card, kMem, kByteRegisters + byte, 1) == mine ? 0 : 1;
    }
    return faults;
}

TEST_F(StateDir, TwoProcessesWritingAtOnceNeverTearARegister) {
    std::vector<std::string> messages;
    auto state = sim::MappedState::open(fDir, 0, messages);
    ASSERT_TRUE(state.has_value());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mapping of its own, as another tool would have.
        std::vector<std::string> childMessages;
        auto own = sim::MappedState::open(fDir, 0, childMessages);
        if (!own || !childMessages.empty()) {
            _exit(100);
        }
        sim::WriteRegister(own->card(), kMem, kReadyRegister, 4, 1);
        const uint32_t patterns[2] = {0xAAAAAAAA, 0x55555555};
        _exit(std::min(Hammer(own->card(), patterns, 0), 99));
    }
    // Starts once the child runs, or finds it gone.
    int status = 0;
    pid_t waited = 0;
    while (sim::ReadRegister(state->card(), kMem, kReadyRegister, 4) == 0 &&
           (waited = waitpid(child, &status, WNOHANG)) == 0) {
    }
    const uint32_t patterns[2] = {0xFFFFFFFF, 0x00000000};
    const int faults = Hammer(state->card(), patterns, 1);
    if (waited == 0) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "faults seen by the child (100: no mapping)";
    EXPECT_EQ(faults, 0) << "faults seen by the parent";
}

} // namespace
