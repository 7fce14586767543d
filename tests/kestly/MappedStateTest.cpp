// Opening a card's state file whatever lies at its path, and two mappings
// (and two processes) working on one card.
#include "kestly/MappedState.h"
#include "kestly/SimCard.h"
#include "kestly/SimPulseOutput.h"
#include "kestly/StateFileFormat.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

using MappedState = ScratchStateFolder;

// Each case plants something at the card's path, opens card 0 and checks the outcome. The value at
// 0x4000 tells the outcomes apart: 0xC0FFEE means the planted file was kept, 0 a fresh card, and
// 0xBAD would mean that a link to the victim had been followed.
TEST_F(MappedState, StartsAfreshWhateverIsWrongWithTheFile) {
    const std::string victim = scratch.path() + "/victim.state";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string reason; // empty: the file is used as it is
    };
    const auto plantBytes = [this](const std::function<void(Bytes&)>& change) {
        // Captures a copy of the change: the returned function runs later, in the loop, when the
        // parameter reference is long gone.
        return [this, change] {
            Bytes bytes = validState(0, 0xC0FFEE);
            change(bytes);
            writeBytes(cardPath, bytes);
        };
    };
    const auto linkTo = [this](const std::string& target) {
        // A failed ASSERT returns from this lambda only, so the loop would still go on to open the
        // card.
        return [this, target] { ASSERT_EQ(symlink(target.c_str(), cardPath.c_str()), 0); };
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
             sim::StateHeader h = headerOf(b);
             h.version = 2;
             // Recomputed after the version is changed, so the version is the only thing wrong
             // with the header and the message has to name it.
             h.checksum = sim::headerChecksum(h);
             setHeader(b, h);
         }),
         "layout version 00000002, not " + sim::versionText(sim::kStateVersion)},
        {"corrupt checksum", plantBytes([](Bytes& b) {
             sim::StateHeader h = headerOf(b);
             // Flipping one bit guarantees a checksum that differs from the right one, while every
             // other header field stays valid.
             h.checksum ^= 0x80000000u;
             setHeader(b, h);
         }),
         "corrupt (header checksum)"},
        {"not a state file", plantBytes([](Bytes& b) { std::fill(b.begin(), b.end(), 'Z'); }),
         "not a card state file"},
        {"another card's file", [this] { writeBytes(cardPath, validState(1)); }, "holds card 1"},
        {"readable by others", [this] { writeBytes(cardPath, validState(0, 0xC0FFEE), 0644); },
         "mode 0644, not 0600 (removed)"},
        {"mode 0000", [this] { writeBytes(cardPath, validState(0, 0xC0FFEE), 0000); },
         "mode 0000, not 0600 (removed)"},
        {"read-only", [this] { writeBytes(cardPath, validState(0, 0xC0FFEE), 0400); },
         "mode 0400, not 0600 (removed)"},
        {"set-user-id", [this] { writeBytes(cardPath, validState(0, 0xC0FFEE), 04600); },
         "mode 4600, not 0600 (removed)"},
        {"a symbolic link to a valid state file", linkTo(victim), "a symbolic link (removed)"},
        {"a dangling symbolic link", linkTo(scratch.path() + "/nowhere"),
         "a symbolic link (removed)"},
        {"a named pipe", [this] { ASSERT_EQ(mkfifo(cardPath.c_str(), 0600), 0); },
         "not a regular file (removed)"},
        {"a hard link to another file of the user",
         [&] { ASSERT_EQ(link(victim.c_str(), cardPath.c_str()), 0); },
         "a file with 2 links (removed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Removes a link itself, not its target, and with the error code a path that is already
        // absent does not throw. Without this, the symlink, mkfifo and link calls would fail on
        // what the previous case left.
        fs::remove(cardPath, ignored);
        fs::remove(scratch.path() + "/nowhere", ignored);
        // Rewritten for each case after the card's path is cleared, so a hard link from an earlier
        // case is gone. It is a valid state file with mode 0600, which leaves the link as the only
        // reason to refuse it.
        writeBytes(victim, validState(0, 0xBAD), 0600);
        const Bytes victimBefore = readBytes(victim);
        c.plant();
        // What was at the path, as a process that has it open sees it.
        struct stat before {};
        // lstat looks at the link and not at its target. Links, the pipe and a missing file give
        // false, which also keeps the open below from blocking on a pipe without a writer.
        const bool wasFile = lstat(cardPath.c_str(), &before) == 0 && S_ISREG(before.st_mode);
        const Bytes bytesBefore = wasFile ? readBytes(cardPath) : Bytes{};
        // Held open across the call under test: while the descriptor exists the old inode cannot
        // be freed and its number reused, so the inode comparison below is reliable. For mode 0000
        // an ordinary user gets -1 here and the block below is skipped.
        const int oldFd = wasFile ? open(cardPath.c_str(), O_RDONLY) : -1;

        std::vector<std::string> messages;
        auto state = sim::MappedState::open(folder, 0, messages);
        ASSERT_TRUE(state.has_value());
        if (oldFd >= 0) {
            // One byte more than the old size, so growth shows as well: for the file of 100 bytes,
            // a read that returns 101 makes the vectors differ.
            Bytes after(bytesBefore.size() + 1);
            const ssize_t got = pread(oldFd, after.data(), after.size(), 0);
            close(oldFd);
            // pread returns -1 on failure, which would turn into a huge size if it were cast
            // directly.
            after.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            EXPECT_EQ(after, bytesBefore) << "the file that was there is never changed";
            struct stat now {};
            ASSERT_EQ(lstat(cardPath.c_str(), &now), 0);
            // The inode must change exactly when a reason is expected; the valid file has to stay
            // in place under its old number.
            EXPECT_EQ(now.st_ino != before.st_ino, !c.reason.empty())
                << "a card started afresh is a new file at the path";
            EXPECT_EQ(now.st_nlink, 1u);
        }
        if (c.reason.empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(sim::readRegister(state->card(), kMem, 0x4000, 4), 0xC0FFEEu);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{afresh(c.reason)});
            EXPECT_EQ(sim::readRegister(state->card(), kMem, 0x4000, 4), 0u);
        }
        EXPECT_STREQ(state->card().name, "Brenlow simulated card 0");
        EXPECT_EQ(sim::readRegister(state->card(), kMem, 0x11C, 4), 2u) << "line 0's period";
        expectUsableFile(*state);

        EXPECT_EQ(readBytes(victim), victimBefore) << "a link's target is never touched";
        // symlink_status does not follow links, so anything at all at that name counts. Creating
        // the state file through the dangling link would have made it appear here.
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() + "/nowhere")));
    }
}

TEST_F(MappedState, ReplacesALinkOrFileThatAnotherUserPlanted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    const std::string victim = scratch.path() + "/victim";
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
        fs::remove(cardPath, ignored);
        // Mode 0640 differs from the 0600 of a state file, so a change of mode made through the
        // link would show in the checks below.
        writeBytes(victim, {'k', 'e', 'e', 'p'}, 0640);
        if (c.link) {
            ASSERT_EQ(symlink(victim.c_str(), cardPath.c_str()), 0);
        } else {
            writeBytes(cardPath, validState(0, 0xC0FFEE));
        }
        // Changes the owner of the link itself; chown would follow it and give the victim away,
        // and the owner check at the end would then fail.
        ASSERT_EQ(lchown(cardPath.c_str(), kNobody, kNobody), 0);

        std::vector<std::string> messages;
        auto state = sim::MappedState::open(folder, 0, messages);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(messages, std::vector<std::string>{afresh(c.reason)});
        EXPECT_EQ(sim::readRegister(state->card(), kMem, 0x4000, 4), 0u);
        expectUsableFile(*state);

        struct stat st {};
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(readBytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, getuid());
    }
}

// Unlike a link, a pipe or a foreign file, a directory is not removed to make room: open yields no
// mapping and says so in its one message.
TEST_F(MappedState, ADirectoryInTheWayLeavesTheCardPrivate) {
    makeDir(cardPath, 0700);
    std::vector<std::string> messages;
    EXPECT_FALSE(sim::MappedState::open(folder, 0, messages).has_value());
    EXPECT_EQ(messages, std::vector<std::string>{"kestly-sim: " + cardPath +
                                                 ": a directory; card 0 is private to this "
                                                 "process"});
    EXPECT_TRUE(fs::is_directory(cardPath)) << "left where it was";
}

TEST_F(MappedState, EachCardHasItsOwnFile) {
    std::vector<std::string> messages;
    auto card0 = sim::MappedState::open(folder, 0, messages);
    auto card3 = sim::MappedState::open(folder, 3, messages);
    ASSERT_TRUE(card0 && card3);
    EXPECT_EQ(messages, (std::vector<std::string>{afresh("missing"),
                                                  "kestly-sim: " + folder + "/card3.v" +
                                                      sim::versionText(sim::kStateVersion) +
                                                      ".state: missing; the card starts afresh"}));
    EXPECT_STREQ(card3->card().name, "Brenlow simulated card 3");
    // Written through card 0 only; card 3 must still read its initial 0, which it would not if
    // both were mapped from one file.
    ASSERT_EQ(sim::writeRegister(card0->card(), kMem, 0x4000, 4, 7), 0);
    EXPECT_EQ(sim::readRegister(card3->card(), kMem, 0x4000, 4), 0u);
}

TEST_F(MappedState, TwoMappingsShareOneCard) {
    std::vector<std::string> messages;
    auto first = sim::MappedState::open(folder, 0, messages);
    auto second = sim::MappedState::open(folder, 0, messages);
    ASSERT_TRUE(first && second);
    // Distinct addresses prove that the values read below travel through the shared file and not
    // through one object handed out twice.
    ASSERT_NE(&first->card(), &second->card()) << "two mappings, not one";
    EXPECT_EQ(messages, std::vector<std::string>{afresh("missing")}) << "started once";

    ASSERT_EQ(sim::writeRegister(first->card(), kMem, 0x4000, 4, 0xDEADBEEF), 0);
    EXPECT_EQ(sim::readRegister(second->card(), kMem, 0x4000, 4), 0xDEADBEEFu);
    ASSERT_EQ(sim::writeRegister(second->card(), sim::Space::Io, 3, 1, 0x80), 0);
    EXPECT_EQ(sim::readRegister(first->card(), sim::Space::Io, 3, 1), 0x80u);

    ASSERT_EQ(sim::writeRegister(first->card(), kMem, sim::kPeriodCountOffset, 4, 1250), 0);
    ASSERT_EQ(sim::writeRegister(first->card(), kMem, sim::kEnableOffset, 4, 0x0B), 0);
    EXPECT_EQ(sim::readRegister(second->card(), kMem, sim::blockBase(20) + 0x1C, 4), 1250u);
}

// Registers the two processes write at once: an aligned 32-bit register, an
// aligned 16-bit register sharing a word with nothing else written, and one
// byte each of a shared word.
constexpr uint32_t kWordRegister = 0x4000;
// The upper half of the word at 0x4010, so it is aligned for 16 bits but not for 32.
constexpr uint32_t kHalfRegister = 0x4012;
constexpr uint32_t kByteRegisters = 0x4020; // child +0, parent +1
// Reads 0 in the fresh file until the child stores 1, once its own mapping is open.
constexpr uint32_t kReadyRegister = 0x4030;
// Enough rounds that a store made byte by byte, or a byte write that puts
// back a stale word, shows up even with both processes on one busy core.
constexpr int kRounds = 1000000;

// Writes its own two patterns in turn and reads after every write; counts the
// reads that are neither of the two processes' patterns (a torn register) and
// the times its own byte did not read back (a neighbour's write lost it).
int hammer(sim::SimCard& card, const uint32_t patterns[2], unsigned byte) {
    int faults = 0;
    // Accepts the patterns of both processes, since the other may write between this one's write
    // and read. A mixture such as 0xAAAAFFFF matches none of the four.
    const auto whole = [](uint32_t v) {
        return v == 0xAAAAAAAA || v == 0x55555555 || v == 0xFFFFFFFF || v == 0x00000000;
    };
    for (int i = 0; i < kRounds; ++i) {
        // Each pair is complementary, so every write flips all the bits of this process's previous
        // pattern.
        const uint32_t pattern = patterns[i % 2];
        sim::writeRegister(card, kMem, kWordRegister, 4, pattern);
        faults += whole(sim::readRegister(card, kMem, kWordRegister, 4)) ? 0 : 1;
        sim::writeRegister(card, kMem, kHalfRegister, 2, pattern);
        // Repeats the half in both halves of a word to reuse the same check: 0xAAAA becomes
        // 0xAAAAAAAA and passes, while a torn 0xAA55 becomes 0xAA55AA55 and counts as a fault.
        faults += whole(sim::readRegister(card, kMem, kHalfRegister, 2) * 0x10001u) ? 0 : 1;
        // Keeps the low 8 bits, so round 256 writes 0 again. Successive rounds always differ, and
        // as no one else writes this byte, the read has to match exactly: a neighbour putting back
        // a stale word would restore the previous round's value.
        const auto mine = static_cast<uint8_t>(i);
        sim::writeRegister(card, kMem, kByteRegisters + byte, 1, mine);
        faults += sim::readRegister(card, kMem, kByteRegisters + byte, 1) == mine ? 0 : 1;
    }
    return faults;
}

TEST_F(MappedState, TwoProcessesWritingAtOnceNeverTearARegister) {
    std::vector<std::string> messages;
    auto state = sim::MappedState::open(folder, 0, messages);
    ASSERT_TRUE(state.has_value());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mapping of its own, as another tool would have.
        std::vector<std::string> childMessages;
        auto own = sim::MappedState::open(folder, 0, childMessages);
        // The parent has already created the file, so any message here means that the child did
        // not take it as it was.
        if (!own || !childMessages.empty()) {
            // _exit skips the destructors and exit handlers that the child inherited from the test
            // process.
            _exit(100);
        }
        sim::writeRegister(own->card(), kMem, kReadyRegister, 4, 1);
        const uint32_t patterns[2] = {0xAAAAAAAA, 0x55555555};
        // Capped because an exit status keeps only 8 bits: 256 faults would otherwise read as 0.
        // The cap of 99 also leaves 100 free for the failed mapping.
        _exit(std::min(hammer(own->card(), patterns, 0), 99));
    }
    // Starts once the child runs, or finds it gone.
    int status = 0;
    pid_t waited = 0;
    // The register is tested first, so waitpid runs only while it is still 0. With WNOHANG it
    // returns 0 while the child lives and its pid once it has ended, so a child that fails early
    // ends the loop instead of hanging the test.
    while (sim::readRegister(state->card(), kMem, kReadyRegister, 4) == 0 &&
           (waited = waitpid(child, &status, WNOHANG)) == 0) {
    }
    const uint32_t patterns[2] = {0xFFFFFFFF, 0x00000000};
    const int faults = hammer(state->card(), patterns, 1);
    // A child already reaped in the loop cannot be waited for again; its status is then already
    // set.
    if (waited == 0) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    // The exit code means something only after a normal exit, not when a signal ended the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "faults seen by the child (100: no mapping)";
    EXPECT_EQ(faults, 0) << "faults seen by the parent";
}

} // namespace
