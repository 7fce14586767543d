// The choice of the state folder: the runtime directory or a fallback in
// the home folder, and what makes either unfit. Every case works in a
// scratch folder of its own.
#include "kestly/StateFolder.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands for the paths of a directory case: {f} the fallback in the home
// folder {s}/home, {s} the scratch directory, {u} the user id the call is
// made for, {me} the user running the test.
std::string fillMarks(std::string text, const std::string& scratch, uid_t uid) {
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

TEST(PrepareStateFolder, UsesTheRuntimeDirectoryOrAFallbackInTheHomeFolder) {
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
    const auto runDir = [](const std::string& s, uid_t) { makeDir(s + "/run", 0755); };
    const auto elsewhere = [](const std::string& s) { makeDir(s + "/elsewhere", 0700); };
    // The home folder with its .local/state, as a user's home has them.
    const auto stateHome = [](const std::string& s) {
        makeDir(s + "/home", 0755);
        makeDir(s + "/home/.local", 0700);
        makeDir(s + "/home/.local/state", 0700);
    };
    const auto unsafeFallback = "kestly-sim: {f}: a symbolic link; the cards are private to this "
                                "process";
    const Case cases[] = {
        {"runtime directory", runDir, "{s}/run", false, "{s}/run/kestly-sim", {}},
        {"runtime directory already holding kestly-sim",
         [&](const std::string& s, uid_t u) {
             runDir(s, u);
             makeDir(s + "/run/kestly-sim", 0700);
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
             makeDir(s + "/home/.local/state/kestly-sim", 0700);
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
             makeDir(s + "/run/kestly-sim", 0755);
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
             makeDir(s + "/home/.local/state/kestly-sim", 0777);
         },
         std::nullopt,
         false,
         nullptr,
         {"kestly-sim: {f}: mode 0777, not 0700; the cards are private to this process"}},
        {"fallback a file",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             writeBytes(s + "/home/.local/state/kestly-sim", {'x'});
         },
         std::nullopt,
         false,
         nullptr,
         {"kestly-sim: {f}: not a directory; the cards are private to this process"}},
        {"fallback of another user",
         [&](const std::string& s, uid_t) {
             stateHome(s);
             makeDir(s + "/home/.local/state/kestly-sim", 0700);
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
        const std::string& s = scratch.path();
        ASSERT_FALSE(s.empty());
        const uid_t uid = c.otherUser ? getuid() + 1 : getuid();
        if (c.plant) {
            c.plant(s, uid);
        }
        const std::string runtime = c.runtime ? fillMarks(*c.runtime, s, uid) : "";
        const std::string stateHomeText = c.stateHome ? fillMarks(*c.stateHome, s, uid) : "";
        const std::string homeText = c.home ? fillMarks(*c.home, s, uid) : "";
        std::vector<std::string> messages;
        const auto dir = sim::prepareStateFolder(
            c.runtime ? runtime.c_str() : nullptr, c.stateHome ? stateHomeText.c_str() : nullptr,
            c.home ? homeText.c_str() : nullptr, uid, messages);
        std::vector<std::string> expected;
        for (const auto& message : c.messages) {
            expected.push_back(fillMarks(fillMarks(message, s, uid), s, uid));
        }
        EXPECT_EQ(messages, expected);
        if (c.dir == nullptr) {
            EXPECT_EQ(dir, std::nullopt);
            continue;
        }
        ASSERT_EQ(dir, fillMarks(fillMarks(c.dir, s, uid), s, uid));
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
TEST(PrepareStateFolder, AnotherUserCannotTakeTheFallbackFirst) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    const Scratch scratch;
    const std::string home = scratch.path() + "/home";
    makeDir(home, 0755);
    chmod(scratch.path().c_str(), 0755);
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

TEST(PrepareStateFolder, MakesItsDirectory0700WhateverTheUmask) {
    const Scratch scratch;
    const mode_t saved = umask(0277);
    std::vector<std::string> messages;
    const auto dir =
        sim::prepareStateFolder(nullptr, nullptr, scratch.path().c_str(), getuid(), messages);
    umask(saved);
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(messages.empty());
    struct stat st {};
    ASSERT_EQ(lstat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

} // namespace
