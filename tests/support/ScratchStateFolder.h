// Scratch state folders and state file bytes for the tests of the shared
// cards' state. Every test works in a scratch folder of its own under the
// build tree (KESTLY_TEST_SCRATCH).
#pragma once

#include "kestly/MappedState.h"
#include "kestly/SimCard.h"
#include "kestly/StateFileFormat.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

inline constexpr sim::Space kMem = sim::Space::Memory;
inline const std::string kSize = std::to_string(sim::kStateFileSize);

// A fresh folder under the build tree, removed with everything in it.
class Scratch {
public:
    Scratch() {
        std::filesystem::create_directories(KESTLY_TEST_SCRATCH);
        std::string pattern = std::string(KESTLY_TEST_SCRATCH) + "/XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    const std::string& path() const { return folder; }

private:
    std::string folder;
};

using Bytes = std::vector<char>;

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    chmod(path.c_str(), mode);
}

// A valid state file of `card`, as bytes, with `marker` in memory at 0x4000.
inline Bytes validState(int32_t card, uint32_t marker = 0) {
    auto file = std::make_unique<sim::StateFile>();
    sim::initStateFile(*file, card);
    sim::writeRegister(file->card, kMem, 0x4000, 4, marker);
    const char* begin = reinterpret_cast<const char*>(file.get());
    return Bytes(begin, begin + sizeof(sim::StateFile));
}

inline sim::StateHeader headerOf(const Bytes& bytes) {
    sim::StateHeader header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

inline void setHeader(Bytes& bytes, const sim::StateHeader& header) {
    std::memcpy(bytes.data(), &header, sizeof header);
}

inline std::string problemOf(const Bytes& bytes, int32_t card) {
    return sim::stateProblem(bytes.data(), bytes.size(), card).value_or("usable");
}

inline void makeDir(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// A state folder in a scratch directory, and the path of card 0's file.
class ScratchStateFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        folder = scratch.path() + "/state";
        makeDir(folder, 0700);
        cardPath = sim::statePath(folder, 0);
    }

    std::string afresh(const std::string& reason) const {
        return "kestly-sim: " + cardPath + ": " + reason + "; the card starts afresh";
    }

    // What must hold of a card 0 file whatever was at its path before: a
    // private regular file of this user, of the full size, valid, and the
    // very file the mapping writes to.
    void expectUsableFile(sim::MappedState& state) const {
        struct stat st {};
        ASSERT_EQ(lstat(cardPath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), sim::kStateFileSize);
        EXPECT_EQ(problemOf(readBytes(cardPath), 0), "usable");

        ASSERT_EQ(sim::writeRegister(state.card(), kMem, 0x4004, 4, 0x11223344), 0);
        const Bytes bytes = readBytes(cardPath);
        const std::size_t at =
            offsetof(sim::StateFile, card) + offsetof(sim::SimCard, memory) + 0x4004;
        ASSERT_GE(bytes.size(), at + 4);
        EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  (Bytes{0x44, 0x33, 0x22, 0x11}));
    }

    Scratch scratch;
    std::string folder;
    std::string cardPath;
};
