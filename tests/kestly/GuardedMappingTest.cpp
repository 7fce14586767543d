// A state file's mapping that the SIGBUS handler knows: an access after its
// file was cut short reads zeros instead of ending the process, the mapping
// that faulted says so, and taking over another mapping gives it a file
// again. A fault anywhere else still ends the process.
#include "kestly/GuardedMapping.h"
#include "kestly/SimCard.h"
#include "kestly/StateFileFormat.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kMarker = 0x4000;

// A valid state file of card 0 with `marker` in memory at kMarker, and a
// guarded mapping of it.
struct GuardedFile {
    GuardedFile(const std::string& path, uint32_t marker)
        : mapping(sim::Mapping(MAP_FAILED)) {
        writeBytes(path, validState(0, marker));
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            mapping = sim::GuardedMapping(sim::mapStateFile(fd));
        }
    }
    GuardedFile(const GuardedFile&) = delete;
    GuardedFile& operator=(const GuardedFile&) = delete;
    ~GuardedFile() {
        if (fd >= 0) {
            close(fd);
        }
    }

    uint32_t marker() const { return sim::readRegister(mapping.get()->card, kMem, kMarker, 4); }

    int fd = -1;
    sim::GuardedMapping mapping;
};

TEST(GuardedMapping, AFileCutShortReadsZerosAndOnlyItsMappingHasFaulted) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string cutPath = scratch.path() + "/cut.state";
    GuardedFile cut(cutPath, 0x600D);
    GuardedFile whole(scratch.path() + "/whole.state", 0xF00D);
    ASSERT_NE(cut.mapping.get(), nullptr);
    ASSERT_NE(whole.mapping.get(), nullptr);
    EXPECT_EQ(cut.marker(), 0x600Du);
    EXPECT_FALSE(cut.mapping.faulted());

    ASSERT_EQ(ftruncate(cut.fd, 0), 0);
    EXPECT_EQ(cut.marker(), 0u) << "zero pages in place of the file";
    EXPECT_TRUE(cut.mapping.faulted());
    EXPECT_FALSE(whole.mapping.faulted());
    EXPECT_EQ(whole.marker(), 0xF00Du);

    ASSERT_EQ(sim::writeRegister(cut.mapping.get()->card, kMem, kMarker, 4, 0xBAD), 0);
    EXPECT_EQ(cut.marker(), 0xBADu) << "the zero pages are the process's own, and writable";
    struct stat st {};
    ASSERT_EQ(stat(cutPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "a write after the fault never reaches the file";
}

TEST(GuardedMapping, TakingOverAnotherMappingKeepsTheAddressAndClearsTheFault) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    GuardedFile cut(scratch.path() + "/cut.state", 0x600D);
    GuardedFile fresh(scratch.path() + "/fresh.state", 0xF00D);
    ASSERT_NE(cut.mapping.get(), nullptr);
    ASSERT_NE(fresh.mapping.get(), nullptr);
    ASSERT_EQ(ftruncate(cut.fd, 0), 0);
    ASSERT_EQ(cut.marker(), 0u);
    ASSERT_TRUE(cut.mapping.faulted());

    const sim::StateFile* address = cut.mapping.get();
    ASSERT_TRUE(cut.mapping.takeOver(fresh.mapping));
    EXPECT_EQ(cut.mapping.get(), address);
    EXPECT_EQ(fresh.mapping.get(), nullptr) << "the other is left empty";
    EXPECT_FALSE(cut.mapping.faulted());
    EXPECT_EQ(cut.marker(), 0xF00Du) << "the other's file, at this address";

    ASSERT_EQ(sim::writeRegister(cut.mapping.get()->card, kMem, kMarker, 4, 0xBEEF), 0);
    uint32_t stored = 0;
    constexpr std::size_t kMarkerInFile =
        offsetof(sim::StateFile, card) + offsetof(sim::SimCard, memory) + kMarker;
    ASSERT_EQ(pread(fresh.fd, &stored, sizeof stored, static_cast<off_t>(kMarkerInFile)),
              static_cast<ssize_t>(sizeof stored));
    EXPECT_EQ(stored, 0xBEEFu) << "writes reach the other's file";
}

// The handler puts zero pages only in the place of the mappings it knows:
// an access to any other file cut short under its mapping ends the process
// as it would have without the handler (by SIGBUS; under a sanitizer, which
// handles SIGBUS itself, with its report and a failing exit status).
TEST(GuardedMapping, AFaultOutsideTheGuardedMappingsStillEndsTheProcess) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GuardedFile guarded(scratch.path() + "/guarded.state", 1);
        GuardedFile plain(scratch.path() + "/plain.state", 2);
        if (guarded.mapping.get() == nullptr || plain.fd < 0) {
            _exit(100);
        }
        void* unguarded =
            mmap(nullptr, sim::kStateFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, plain.fd, 0);
        if (unguarded == MAP_FAILED || ftruncate(plain.fd, 0) != 0) {
            _exit(101);
        }
        const auto* card = &static_cast<const sim::StateFile*>(unguarded)->card;
        const uint32_t value = sim::readRegister(*card, kMem, kMarker, 4);
        _exit(value == 0 ? 0 : 102); // the fault was swallowed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGBUS);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << "the access returned";
        EXPECT_LT(WEXITSTATUS(status), 100) << "100, 101: no mapping; 102: read what it should not";
    }
}

} // namespace
