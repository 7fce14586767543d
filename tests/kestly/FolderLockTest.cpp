// The state folder's lock.
#include "kestly/FolderLock.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using FolderLock = ScratchStateFolder;

// Takes the same folder's lock twice in one process, so the second attempt must wait out its 50 ms
// and report busy while the first is still held.
TEST_F(FolderLock, ALockHeldElsewhereIsWaitedForAtMostTheGivenTime) {
    std::string problem;
    bool busy = false;
    const auto held = sim::FolderLock::take(folder, std::chrono::milliseconds(0), problem, busy);
    ASSERT_TRUE(held.has_value()) << problem;
    const auto second = sim::FolderLock::take(folder, std::chrono::milliseconds(50), problem, busy);
    EXPECT_FALSE(second.has_value());
    EXPECT_TRUE(busy);
    EXPECT_EQ(problem, "locked by another process for more than 50 ms");

    // A folder that cannot be opened is a failure but not a busy lock, so busy, still true from
    // the attempt above, has to be set back to false.
    const auto missing =
        sim::FolderLock::take(folder + "/gone", std::chrono::milliseconds(0), problem, busy);
    EXPECT_FALSE(missing.has_value());
    EXPECT_FALSE(busy);
    EXPECT_EQ(problem, "opening it: No such file or directory");
}

} // namespace
