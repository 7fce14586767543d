// A shared card following its path: a file removed, replaced, cut short or
// overwritten in place while in use, a lock held elsewhere, a full disk, and
// a reader in another thread meanwhile.
#include "kestly/SharedCard.h"
#include "kestly/FolderLock.h"
#include "kestly/MappedState.h"
#include "kestly/SimCard.h"
#include "kestly/StateFileFormat.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using std::chrono::milliseconds;
// This offset lies past the measurement blocks, in plain memory that a fresh card leaves at 0. So
// 0 read here means a new file, 0x600D means the file the tests started with, and another value is
// one a test wrote later.
constexpr uint32_t kMarker = 0x4000;

// Two cards of one file, as two processes hold them, on a clock the test
// moves: the first check is due kCheckInterval after the start.
class Following : public ScratchStateFolder {
protected:
    // Both cards map the same file at the same path, so what one writes the other reads without
    // looking at the path again. The tests dereference both optionals unchecked; they may, because
    // a failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        ScratchStateFolder::SetUp();
        std::vector<std::string> messages;
        auto firstState = sim::MappedState::open(folder, 0, messages);
        auto secondState = sim::MappedState::open(folder, 0, messages);
        ASSERT_TRUE(firstState && secondState);
        // Built in place from the opened state. The start time given here sets the first look at
        // the path, one interval later.
        first.emplace(folder, 0, std::move(*firstState), kStart);
        second.emplace(folder, 0, std::move(*secondState), kStart);
        // One write is enough for both holders. The empty list also shows that an access at the
        // start time does not look at the path yet.
        ASSERT_EQ(writeMarker(*first, kStart, 0x600D), std::vector<std::string>{});
    }

    // Writes the marker register at time `now`; the lines the access wrote.
    static std::vector<std::string> writeMarker(sim::SharedCard& card, milliseconds now,
                                                uint32_t value) {
        std::vector<std::string> messages;
        // The call to card() looks at the path when a look is due and may switch files. It returns
        // before the register is written, so a write at a due time lands in the file switched to,
        // not in the old one.
        sim::writeRegister(card.card(now, messages), kMem, kMarker, 4, value);
        return messages;
    }

    // Reads the marker register at time `now`, with the lines the access wrote.
    static std::pair<uint32_t, std::vector<std::string>> readMarker(sim::SharedCard& card,
                                                                    milliseconds now) {
        std::vector<std::string> messages;
        // As with the write, any switch happens first, so at a due time the value already comes
        // from the new file.
        const uint32_t value = sim::readRegister(card.card(now, messages), kMem, kMarker, 4);
        return {value, messages};
    }

    // Gives the whole line with its prefix, so that the tests compare exact text: "removed while
    // in use" becomes "kestly-sim: ", the card's path, ": " and that text.
    std::string stateLine(const std::string& text) const {
        return "kestly-sim: " + cardPath + ": " + text;
    }

    // Times are numbers handed to the cards, so no test sleeps. An access at kDue looks at the
    // path, and one a millisecond earlier does not.
    static constexpr milliseconds kStart{1000};
    static constexpr milliseconds kDue = kStart + sim::kCheckInterval;
    std::optional<sim::SharedCard> first;
    std::optional<sim::SharedCard> second;
};

// A newly opened state must not repair a damaged file under the feet of its holders. It puts a new
// file at the path, and the holders go on with the old one until their next look.
TEST_F(Following, AHolderKeepsItsFileWhileAnotherStartsAfreshThenFollows) {
    // Damaged in place: the holders notice at their next check.
    {
        // Opened for reading as well as writing, because an output stream alone would empty the
        // file, and the case would then be a truncation instead of a bad checksum. The block
        // closes the stream, so the byte has reached the file before it is read below.
        std::fstream file(cardPath, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offsetof(sim::StateHeader, checksum));
        file.put('\x5A');
    }
    const Bytes damaged = readBytes(cardPath);
    // Taken before the third opening, since after it the path names another file. The descriptor
    // keeps the old one within reach once it has no name.
    const int oldFd = open(cardPath.c_str(), O_RDONLY);
    ASSERT_GE(oldFd, 0);

    std::vector<std::string> messages;
    // Plays a process starting now: it finds the bad checksum, says so and starts afresh.
    auto third = sim::MappedState::open(folder, 0, messages);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(messages, std::vector<std::string>{afresh("corrupt (header checksum)")});

    EXPECT_EQ(readMarker(*first, kDue - milliseconds(1)),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "its own values until the check is due";
    Bytes old(damaged.size());
    // Equal bytes show that the third opening neither repaired nor cleared the old file. Either
    // would have changed values that the two holders still read through their mappings.
    ASSERT_EQ(pread(oldFd, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
    EXPECT_EQ(old, damaged) << "the old file is untouched";
    struct stat st {};
    ASSERT_EQ(fstat(oldFd, &st), 0);
    // No name leads to the old file any more; it lives on through the holders' mappings and this
    // descriptor.
    EXPECT_EQ(st.st_nlink, 0u) << "the path is a new file";
    close(oldFd);

    // The line tells what happened to the holder's own file, whose bytes were changed, although by
    // now the path holds a different file.
    const std::string follows =
        stateLine("overwritten while in use; card 0 uses the file now at this path");
    EXPECT_EQ(readMarker(*first, kDue), std::make_pair(0u, std::vector<std::string>{follows}));
    EXPECT_EQ(readMarker(*second, kDue), std::make_pair(0u, std::vector<std::string>{follows}));
    // A second access at the same time writes no line, because the look just made put the next one
    // an interval later.
    ASSERT_EQ(writeMarker(*first, kDue, 0xF00D), std::vector<std::string>{});
    EXPECT_EQ(sim::readRegister(third->card(), kMem, kMarker, 4), 0xF00Du) << "shared again";
    EXPECT_EQ(readMarker(*second, kDue + sim::kCheckInterval),
              std::make_pair(0xF00Du, std::vector<std::string>{}))
        << "a file that stays is not opened again";
}

// The driver's reads take no lock, so another thread may read through the
// card while a call follows its path: the card never moves, and a read sees
// the old file or the new one.
TEST_F(Following, AReaderInAnotherThreadSeesTheOldFileOrTheNewWhileTheCardFollows) {
    // The reader gets the address once and never calls card() itself, so it takes no part in
    // following. It stays valid only because a switch leaves the card at the same address.
    const sim::SimCard* card = &first->card();
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<uint32_t> strange{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const uint32_t value = sim::readRegister(*card, kMem, kMarker, 4);
            // The old file holds 0x600D and a new one 0, so a third value would be a mixture of
            // files or a read of something else. It is kept for the test's own thread to judge
            // after the join.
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
        // Waits for 100 more reads, so that the reader is known to be running in this round before
        // the file goes. Without this, the rounds could be over before the thread had read once.
        while (reads.load() < before + 100) {
            std::this_thread::yield();
        }
        fs::remove(cardPath);
        std::vector<std::string> messages;
        first->check(now, messages);
        ASSERT_EQ(messages, std::vector<std::string>{stateLine("removed while in use; the card "
                                                               "starts afresh")});
        ASSERT_EQ(&first->card(), card) << "followed in place";
        EXPECT_EQ(sim::readRegister(first->card(), kMem, kMarker, 4), 0u) << "the new file";
        // Puts the old value back, so that the next round again starts from 0x600D and can tell
        // the old file from the new. No look is due at this time, as check() has just made one.
        ASSERT_EQ(writeMarker(*first, now, 0x600D), std::vector<std::string>{});
        now += sim::kCheckInterval;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(strange.load(), 0u);
}

// A forced look at kStart + 1 ms moves the next one from kDue to kDue + 1 ms. The second removal
// is therefore missed at kDue and noticed a millisecond later.
TEST_F(Following, CheckLooksAtOnceAndPutsTheNextLookAnIntervalLater) {
    fs::remove(cardPath);
    std::vector<std::string> messages;
    first->check(kStart + milliseconds(1), messages);
    EXPECT_EQ(messages,
              std::vector<std::string>{stateLine("removed while in use; the card starts afresh")});
    fs::remove(cardPath);
    // The 0 comes from the file made by the forced look, which the card still maps although its
    // name is gone again.
    EXPECT_EQ(readMarker(*first, kDue), std::make_pair(0u, std::vector<std::string>{}))
        << "the next look is due an interval after the forced one";
    EXPECT_EQ(readMarker(*first, kDue + milliseconds(1)),
              std::make_pair(0u, std::vector<std::string>{
                                     stateLine("removed while in use; the card starts afresh")}));
}

// The first card to look finds nothing at the path and makes a file; the second then finds a file
// that is not its own and joins it. Hence the two different lines for one removal.
TEST_F(Following, DeletedFilesAreNoticedAndBothFindEachOtherAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> remove;
    };
    // With the directory gone too, the card has to make it again before it can put a file in it.
    const Case cases[] = {
        {"the file", [](const std::string& dir) { fs::remove(sim::statePath(dir, 0)); }},
        {"the whole directory", [](const std::string& dir) { fs::remove_all(dir); }},
    };
    milliseconds now = kDue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.remove(folder);
        EXPECT_EQ(
            writeMarker(*first, now, 1),
            (std::vector<std::string>{stateLine("removed while in use; the card starts afresh")}));
        // Reading 1 proves that the second card maps the file the first one made. Had it made
        // another, the marker would be 0.
        EXPECT_EQ(readMarker(*second, now),
                  std::make_pair(1u, std::vector<std::string>{stateLine(
                                         "replaced while in use; card 0 uses the file now at "
                                         "this path")}));
        EXPECT_EQ(problemOf(readBytes(cardPath), 0), "usable");
        struct stat st {};
        // The directory made again must be as private as before. The mask keeps the set-id and
        // sticky bits as well, so a stray one of those would also fail.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        now += sim::kCheckInterval;
    }
}

// The test holds the folder's lock while a look is due. The access gives up at once, keeps the old
// file and writes no line, since a busy lock is no failure worth reporting.
TEST_F(Following, AnAccessNeverWaitsForTheLock) {
    fs::remove(cardPath);
    std::string problem;
    bool busy = false;
    auto held = sim::FolderLock::take(folder, milliseconds(0), problem, busy);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(readMarker(*first, kDue), std::make_pair(0x600Du, std::vector<std::string>{}))
        << "the old file, until the lock is free";
    held.reset();
    // The look that met the lock counts as made, so the next is due at kDue plus an interval, even
    // though the lock is free by now. This needs kCheckInterval to be longer than 50 ms.
    EXPECT_EQ(readMarker(*first, kDue + milliseconds(50)),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "looked at again one interval later";
    EXPECT_EQ(readMarker(*first, kDue + sim::kCheckInterval),
              std::make_pair(0u, std::vector<std::string>{
                                     stateLine("removed while in use; the card starts afresh")}));
}

TEST_F(Following, APathThatCannotBeOpenedAgainIsSaidOnceAndTriedUntilItCan) {
    fs::remove(cardPath);
    // A directory under the file's name cannot be opened as a state file, and it stays in the way
    // until the test removes it.
    makeDir(cardPath, 0700);
    EXPECT_EQ(readMarker(*first, kDue),
              std::make_pair(0x600Du, std::vector<std::string>{stateLine(
                                          "replaced while in use, and opening it again failed (a "
                                          "directory); card 0 goes on alone and tries again")}));
    // Ten intervals later one look is due, not ten, and the same failure is not reported a second
    // time.
    EXPECT_EQ(readMarker(*first, kDue + 10 * sim::kCheckInterval),
              std::make_pair(0x600Du, std::vector<std::string>{}))
        << "tried again, and said nothing";
    // The time goes back to kDue, before the next look of this card, so the write goes straight to
    // the old file. The second card reads at kStart for the same reason: neither may look at the
    // path here.
    ASSERT_EQ(writeMarker(*first, kDue, 7), std::vector<std::string>{});
    EXPECT_EQ(readMarker(*second, kStart).first, 7u) << "the two holders still share the old file";

    fs::remove(cardPath);
    // The line now says "removed" where it said "replaced" before, because the path is empty at
    // this look. The success ends the quiet time after the failure.
    EXPECT_EQ(readMarker(*first, kDue + 11 * sim::kCheckInterval),
              std::make_pair(0u, std::vector<std::string>{
                                     stateLine("removed while in use; the card starts afresh")}));
    EXPECT_EQ(readMarker(*second, kDue).second,
              std::vector<std::string>{
                  stateLine("replaced while in use; card 0 uses the file now at this path")});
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
    // The returned function keeps its own copy of the bytes, as the temporary passed in is gone
    // once the table is built. Opening with O_TRUNC and without making a new file keeps the inode,
    // so the cards' mappings see the change.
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
    // What decides the outcome is whether the bytes left at the path form a usable file of card 0.
    // A valid file of this card is adopted with its marker 0xBEEF; an empty one, a half one and
    // one of card 1 are given up, and the marker reads 0.
    const Case cases[] = {
        {"truncate -s 0, then an access", cut, true,
         "truncated while in use, now empty; the card starts afresh", 0},
        {"truncate -s 0, no access", cut, false,
         "truncated while in use, now empty; the card starts afresh", 0},
        {"cp of another card's file", copyOver(validState(1, 0xBEEF)), true,
         "overwritten while in use, now holds card 1; the card starts afresh", 0},
        {"cp of another file of this card", copyOver(validState(0, 0xBEEF)), true,
         "overwritten while in use; card 0 uses the file now at this path", 0xBEEF},
        {"cut to half", [](const std::string& path) { truncate(path.c_str(), 4096); }, true,
         "truncated while in use, now truncated (4096 of " + kSize +
             " bytes); the card starts afresh",
         0},
    };
    milliseconds now = kDue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One millisecond before the look is due, so the marker goes into the file both cards
        // still share. From the second case on, that is the file followed to in the case before.
        ASSERT_EQ(writeMarker(*first, now - milliseconds(1), 0x600D), std::vector<std::string>{});
        c.change(cardPath);
        if (c.accessInBetween) {
            // The value is left unchecked, since it depends on what the change put under the
            // mapping. What counts is that the access survives and writes no line.
            EXPECT_EQ(readMarker(*first, now - milliseconds(1)).second, std::vector<std::string>{})
                << "no line before the check";
        }
        EXPECT_EQ(readMarker(*first, now),
                  std::make_pair(c.marker, std::vector<std::string>{stateLine(c.line)}));
        // The first word, "truncated" or "overwritten", is the same for both cards, as both had
        // the same file. The rest differs: the second card looks after the first has settled the
        // path, so it finds a usable file there each time.
        const std::string how = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(readMarker(*second, now),
                  std::make_pair(c.marker, std::vector<std::string>{stateLine(
                                               how + " while in use; card 0 uses the file now at "
                                                     "this path")}));
        ASSERT_EQ(writeMarker(*first, now, 0xF00D), std::vector<std::string>{});
        EXPECT_EQ(readMarker(*second, now).first, 0xF00Du) << "the two share the path's file again";
        std::vector<std::string> messages;
        // Opening without a line means that the file was accepted as it is, not started afresh,
        // and the marker shows that it is the one the cards share.
        auto newcomer = sim::MappedState::open(folder, 0, messages);
        ASSERT_TRUE(newcomer.has_value());
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(sim::readRegister(newcomer->card(), kMem, kMarker, 4), 0xF00Du)
            << "and with a newcomer";
        expectUsableFile(*newcomer);
        now += sim::kCheckInterval;
    }
}

// A tmpfs of `size` mounted at `at` for as long as it lives.
class SmallFileSystem {
public:
    // Failing to mount does not throw: the reason is kept, and the caller has to ask error()
    // before relying on the size limit. Otherwise the files would go to the ordinary file system
    // around it.
    SmallFileSystem(std::string at, const std::string& size)
        : mountPoint(std::move(at)) {
        mkdir(mountPoint.c_str(), 0700);
        const std::string options = "size=" + size + ",mode=0700";
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            failure = std::strerror(errno);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (failure.empty()) {
            // Detaching takes the mount out of the tree even if a file in it is still in use. It
            // has to come before rmdir, which fails on a mount point.
            umount2(mountPoint.c_str(), MNT_DETACH);
        }
        rmdir(mountPoint.c_str());
    }

    // Why it could not be mounted; empty when it was.
    const std::string& error() const { return failure; }

private:
    std::string mountPoint;
    std::string failure;
};

// The old file must stay usable while no new one can be made. The objects are declared in an order
// that matters at the end: the cards go first, then the mount, then the scratch folder.
TEST(FollowingOnAFullDisk, AFailedOpeningIsTriedAgainUntilThereIsSpace) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    // One MiB is quickly filled, yet has room for the deleted file, still mapped, and its
    // successor side by side, which the last part of the test needs.
    const SmallFileSystem small(scratch.path() + "/small", "1m");
    if (!small.error().empty()) {
        GTEST_SKIP() << "mounting a small tmpfs failed (" << small.error()
                     << "); it needs root or CAP_SYS_ADMIN";
    }
    const std::string dir = scratch.path() + "/small/kestly-sim";
    makeDir(dir, 0700);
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
        const uint32_t value = sim::readRegister(card.card(now, lines), kMem, kMarker, 4);
        return std::make_pair(value, lines);
    };
    messages.clear();
    sim::writeRegister(holder.card(start, messages), kMem, kMarker, 4, 0x600D);

    // The deleted file stays while it is mapped; the rest of the space goes.
    const std::string filler = scratch.path() + "/small/filler";
    {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(65536, 'f');
        // A short write still counts as progress, so the loop goes on until a write adds nothing,
        // and no part of a block stays free.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    ASSERT_EQ(unlink(path.c_str()), 0);
    const std::string line = "kestly-sim: " + path + ": removed while in use";
    milliseconds now = start + sim::kCheckInterval;
    // The failure comes from reserving the space, before the card uses the new file. Without the
    // reservation, a store to a mapped page that the full file system cannot provide would raise
    // SIGBUS.
    EXPECT_EQ(read(holder, now),
              std::make_pair(0x600Du,
                             std::vector<std::string>{
                                 line + ", and opening it again failed (reserving space: No space "
                                        "left on device); card 0 goes on alone and tries again"}));
    // Each step is a whole interval, so a new attempt is due each time; it fails for the same
    // reason and stays silent.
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
    // This card has not been accessed since the start, so this is its first look, and it finds the
    // file the holder has just made.
    EXPECT_EQ(read(other, now).second,
              std::vector<std::string>{"kestly-sim: " + path +
                                       ": replaced while in use; card 0 uses the file now at this "
                                       "path"});
    sim::writeRegister(holder.card(now, messages), kMem, kMarker, 4, 0xF00D);
    EXPECT_EQ(read(other, now).first, 0xF00Du) << "shared again";
}

} // namespace
