// The state files of other layouts in the state folder: which names are
// theirs, and which files go when a process starts: a layout's files that no
// process has open or mapped, and only private files of the user.
#include "kestly/OtherLayouts.h"

#include "kestly/FolderLock.h"
#include "kestly/StateFileFormat.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using OtherLayouts = ScratchStateFolder;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(OtherLayoutName, IsACardsStateFileOfAnotherVersion) {
    const std::string current = sim::stateFileName(3);
    struct Row {
        std::string name;
        bool other;
    };
    const Row rows[] = {
        {"card0.v1.state", true},
        {"card12.vdeadbeef.state", true},
        {"card0.v1.state.new", true},
        {"card0.vABC.state", true},
        {current, false},
        {current + ".new", false},
        {"card0.v1.state.bak", false},
        {"card0.v1.states", false},
        {"card0.v.state", false},
        {"card0.vxyz.state", false},
        {"card.v1.state", false},
        {"cardA.v1.state", false},
        {"xcard0.v1.state", false},
        {"card0.1.state", false},
        {"notes.txt", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sim::isOtherLayoutName(row.name), row.other);
    }
}

// Another process maps a file of layout 2 and keeps it mapped, its
// descriptor closed, until told to go: while it does, every file of that
// layout stays, even one it does not map.
class MappingChild {
public:
    explicit MappingChild(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(go) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            // Its end of the pipe to wait on closed, so that the test's close
            // tells it to go.
            close(go[1]);
            close(ready[0]);
            const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            void* address = fd < 0 ? MAP_FAILED
                                   : mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (fd >= 0) {
                close(fd);
            }
            const char state = address == MAP_FAILED ? 'x' : 'm';
            char byte = 0;
            _exit(write(ready[1], &state, 1) == 1 && read(go[0], &byte, 1) >= 0 ? 0 : 1);
        }
        close(ready[1]);
        close(go[0]);
        char state = 0;
        mapped = read(ready[0], &state, 1) == 1 && state == 'm';
        close(ready[0]);
    }
    MappingChild(const MappingChild&) = delete;
    MappingChild& operator=(const MappingChild&) = delete;
    ~MappingChild() {
        close(go[1]);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    bool mapped = false;

private:
    pid_t pid = -1;
    int go[2] = {-1, -1};
};

TEST_F(OtherLayouts, GoWhenNoProcessUsesTheirLayout) {
    const Bytes bytes(4096, '\x5A');
    for (const char* name : {"card0.v1.state", "card1.v1.state", "card0.v1.state.new",
                             "card0.v2.state", "card1.v2.state", "notes.txt"}) {
        writeBytes(folder + "/" + name, bytes);
    }
    writeBytes(cardPath, bytes);
    // Not the user's private files: never removed.
    writeBytes(folder + "/card0.v3.state", bytes, 0644);
    ASSERT_EQ(symlink("notes.txt", (folder + "/card0.v4.state").c_str()), 0);
    ASSERT_EQ(link((folder + "/notes.txt").c_str(), (folder + "/card0.v5.state").c_str()), 0);

    const MappingChild holder(folder + "/card0.v2.state");
    ASSERT_TRUE(holder.mapped);
    std::string problem;
    bool busy = false;
    const auto lock = sim::FolderLock::take(folder, std::chrono::milliseconds(0), problem, busy);
    ASSERT_TRUE(lock.has_value()) << problem;
    std::vector<std::string> messages;
    sim::removeOtherLayouts(*lock, messages);

    EXPECT_EQ(namesIn(folder),
              (std::set<std::string>{"card0.v2.state", "card1.v2.state", "card0.v3.state",
                                     "card0.v4.state", "card0.v5.state", "notes.txt",
                                     sim::stateFileName(0)}));
    const std::string prefix = "kestly-sim: " + folder + "/";
    const std::string suffix = ": of another layout and in no process's use; removed";
    EXPECT_EQ(messages, (std::vector<std::string>{prefix + "card0.v1.state" + suffix,
                                                  prefix + "card0.v1.state.new" + suffix,
                                                  prefix + "card1.v1.state" + suffix}));
}

} // namespace
