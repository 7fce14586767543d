// The metrics' claims of their cards in a runtime directory of the test's
// own: a card claimed twice is refused with what its holder wrote, a claim
// goes with its holder, and a folder that cannot be made leaves the cards
// unchecked rather than refused.
#include "server/CardClaims.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <variant>

namespace {

using brenlow::server::CardClaims;

class ClaimsFolder : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(BRENLOW_TEST_SCRATCH);
        std::string pattern = std::string(BRENLOW_TEST_SCRATCH) + "/claims-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        folder = brenlow::server::claimFolder(runtime.c_str());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }

    std::optional<CardClaims> claimed(const std::vector<int32_t>& cards) {
        CardClaims::Outcome outcome = CardClaims::claim(folder, cards);
        if (auto* claims = std::get_if<CardClaims>(&outcome)) {
            return std::move(*claims);
        }
        return std::nullopt;
    }

    std::string runtime;
    std::string folder;
};

TEST(ClaimFolder, OnlyInAnAbsoluteRuntimeDirectory) {
    EXPECT_EQ(brenlow::server::claimFolder("/run/user/1000"), "/run/user/1000/brenlow-serve");
    EXPECT_EQ(brenlow::server::claimFolder(nullptr), "");
    EXPECT_EQ(brenlow::server::claimFolder(""), "");
    EXPECT_EQ(brenlow::server::claimFolder("run/user"), "");
}

TEST_F(ClaimsFolder, ACardClaimedIsRefusedWithItsHolder) {
    auto all = claimed({0, 1, 2});
    ASSERT_TRUE(all);
    all->describe("pid 41, metrics on http://127.0.0.1:9025/metrics");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    CardClaims::Outcome second = CardClaims::claim(folder, {3, 1});
    const auto* taken = std::get_if<CardClaims::Taken>(&second);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->card, 1);
    EXPECT_EQ(taken->holder, "pid 41, metrics on http://127.0.0.1:9025/metrics");
    // The refused claim let card 3 go again.
    EXPECT_TRUE(claimed({3}));
}

TEST_F(ClaimsFolder, AClaimGoesWithItsHolder) {
    {
        auto first = claimed({0});
        ASSERT_TRUE(first);
        EXPECT_FALSE(claimed({0}));
        CardClaims moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(claimed({0}));
    }
    EXPECT_TRUE(claimed({0}));
}

// A holder that is killed lets its claims go with its process.
TEST_F(ClaimsFolder, AKilledHolderLetsGo) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CardClaims::Outcome outcome = CardClaims::claim(folder, {5});
        const char held = std::holds_alternative<CardClaims>(outcome) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &held, 1);
        ::pause();
        std::_Exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(claimed({5}));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(claimed({5}));
}

// A file where the folder should be, which no right to write gets past.
TEST_F(ClaimsFolder, AFolderThatCannotBeUsedLeavesTheCardsUnchecked) {
    std::ofstream(folder) << "not a folder";
    CardClaims::Outcome outcome = CardClaims::claim(folder, {0});
    const auto* unchecked = std::get_if<CardClaims::Unchecked>(&outcome);
    ASSERT_NE(unchecked, nullptr);
    EXPECT_EQ(unchecked->reason, folder + "/metrics-card0.lock: Not a directory");
}

} // namespace
