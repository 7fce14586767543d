/*
 * Fills a TrendHistory with ticks whose counts give away their tick and line, then reads them back
 * by position, by number and by time. Positions count from the oldest tick kept, so they shift
 * once the ring is full, while tick numbers go on counting. The order in which ticks, pauses and
 * card changes are fed in decides the joins and the card start that the tests expect.
 */
#include "vantrel/logic/TrendHistory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

using brenlow::LineCounts;
using std::chrono::milliseconds;
using vantrel::TickJoin;
using vantrel::TickSamples;
using vantrel::TrendHistory;

// A tick whose every line has its own counts, all told apart by `n`: line k
// reads period n * 100 + k and pulse and duty counts from n.
TickSamples numberedTick(uint32_t n) {
    TickSamples lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The 16-bit counts wrap for late ticks: n = 86399 and k = 17 give 86416, stored as 20880.
        // The period still tells such ticks apart, since n * 100 + k stays well within 32 bits.
        const auto small = static_cast<uint16_t>(n + k);
        lines[k] =
            LineCounts{n * 100 + static_cast<uint32_t>(k), small, static_cast<uint16_t>(small + 1),
                       static_cast<uint16_t>(small + 2), static_cast<uint16_t>(small + 3)};
    }
    return lines;
}

// Records ticks `from` to `to` - 1, one a second, tick n at n seconds.
void recordTicks(TrendHistory& history, uint32_t from, uint32_t to, int32_t card = 0) {
    for (uint32_t n = from; n < to; ++n) {
        // The product is worked out in 32 bits. A day of ticks ends at 86,399,000 and fits; a run
        // of fifty days would wrap.
        history.record(milliseconds(n * 1000), card, numberedTick(n));
    }
}

TEST(TrendHistoryTest, KeepsEachTicksTimeCardAndEveryLinesCounts) {
    TrendHistory history(8);
    recordTicks(history, 1, 4, 2);

    ASSERT_EQ(history.size(), 3u);
    for (std::size_t tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        const auto n = static_cast<uint32_t>(tick + 1);
        EXPECT_EQ(history.time(tick), milliseconds(n * 1000));
        EXPECT_EQ(history.card(tick), 2);
        EXPECT_EQ(history.sample(tick, 0), numberedTick(n)[0]);
        EXPECT_EQ(history.sample(tick, 9), numberedTick(n)[9]);
        EXPECT_EQ(history.sample(tick, 23), numberedTick(n)[23]);
    }
    // The very first tick joins as a new card, because no earlier tick exists for it to continue.
    EXPECT_EQ(history.join(0), TickJoin::NewCard);
    EXPECT_EQ(history.join(1), TickJoin::Continues);
    EXPECT_EQ(history.join(2), TickJoin::Continues);
    EXPECT_EQ(history.cardStart(), 0u);
}

TEST(TrendHistoryTest, RingKeepsOnlyTheNewestTicks) {
    struct Row {
        const char* name;
        std::size_t capacity;
        uint32_t recorded;
        std::size_t size;
        uint32_t oldest;
    };
    // The oldest tick kept is the count recorded less the capacity, or 0 while there is room: 12
    // ticks in a ring of 5 leave ticks 7 to 11.
    for (const Row& row : {Row{"Empty", 5, 0, 0, 0}, Row{"NotFull", 5, 4, 4, 0},
                           Row{"JustFull", 5, 5, 5, 0}, Row{"OneOver", 5, 6, 5, 1},
                           Row{"WrappedTwice", 5, 12, 5, 7}, Row{"OneTickRing", 1, 3, 1, 2}}) {
        SCOPED_TRACE(row.name);
        TrendHistory history(row.capacity);
        recordTicks(history, 0, row.recorded);

        EXPECT_EQ(history.capacity(), row.capacity);
        ASSERT_EQ(history.size(), row.size);
        EXPECT_EQ(history.isEmpty(), row.size == 0);
        for (std::size_t tick = 0; tick < row.size; ++tick) {
            const auto n = row.oldest + static_cast<uint32_t>(tick);
            EXPECT_EQ(history.time(tick), milliseconds(n * 1000));
            EXPECT_EQ(history.sample(tick, 23), numberedTick(n)[23]);
        }
    }
}

TEST(TrendHistoryTest, DayOfTicksKeepsTheLastHourAndAMinute) {
    TrendHistory history;
    // 3600 ticks for the hour and 60 for the minute, at one tick a second.
    ASSERT_EQ(history.capacity(), 3660u);
    recordTicks(history, 0, 24 * 3600);

    ASSERT_EQ(history.size(), 3660u);
    EXPECT_EQ(history.time(0), milliseconds((24 * 3600 - 3660) * 1000));
    EXPECT_EQ(history.time(3659), milliseconds((24 * 3600 - 1) * 1000));
    EXPECT_EQ(history.sample(3659, 17), numberedTick(24 * 3600 - 1)[17]);
    // Numbers count from the first tick ever recorded and do not restart when the ring wraps. The
    // end is one past the newest, so 86400 - 82740 gives the 3660 ticks kept.
    EXPECT_EQ(history.firstNumber(), 24u * 3600 - 3660);
    EXPECT_EQ(history.endNumber(), 24u * 3600);
}

TEST(TrendHistoryTest, PauseBreaksOnlyTheNextTick) {
    TrendHistory history(8);
    recordTicks(history, 0, 2);
    history.pause();
    // A second pause with no tick in between adds nothing: one tick alone carries the break.
    history.pause();
    recordTicks(history, 10, 12);

    EXPECT_EQ(history.join(1), TickJoin::Continues);
    EXPECT_EQ(history.join(2), TickJoin::AfterPause);
    EXPECT_EQ(history.join(3), TickJoin::Continues);
    // A pause does not begin a new card, so the card still starts at the oldest tick.
    EXPECT_EQ(history.cardStart(), 0u);
}

TEST(TrendHistoryTest, AnotherCardStartsANewHistory) {
    TrendHistory history(6);
    recordTicks(history, 0, 3, 0);
    history.pause();
    recordTicks(history, 3, 5, 1);

    // Tick 3 follows both a pause and a change of card, and the change of card wins.
    EXPECT_EQ(history.join(3), TickJoin::NewCard);
    EXPECT_EQ(history.join(4), TickJoin::Continues);
    EXPECT_EQ(history.cardStart(), 3u);

    // Back to the first card: a new history again, not a continuation.
    recordTicks(history, 5, 6, 0);
    EXPECT_EQ(history.join(5), TickJoin::NewCard);
    EXPECT_EQ(history.cardStart(), 5u);

    // The card's first tick moves down as older ticks drop out of the ring,
    // and is the oldest kept once it has dropped out itself.
    recordTicks(history, 6, 8, 0);
    // Ticks 0 and 1 have dropped out of the ring of 6, so tick 5 has moved from position 5 to 3.
    EXPECT_EQ(history.cardStart(), 3u);
    recordTicks(history, 8, 12, 0);
    EXPECT_EQ(history.cardStart(), 0u);
    // Ticks 6 to 11 are left. Tick 6 keeps the join it was recorded with, although the tick it
    // continued is gone.
    EXPECT_EQ(history.join(0), TickJoin::Continues);
}

TEST(TrendHistoryTest, TimeGoingBackIsHeldAtTheNewest) {
    TrendHistory history(4);
    history.record(milliseconds(5000), 0, numberedTick(1));
    history.record(milliseconds(4000), 0, numberedTick(2));
    // The new card does not restart the clock: 4500 is held at 5000 just as 4000 was.
    history.record(milliseconds(4500), 1, numberedTick(3));

    EXPECT_EQ(history.time(1), milliseconds(5000));
    EXPECT_EQ(history.time(2), milliseconds(5000));
    // Among equal times the first position is the answer.
    EXPECT_EQ(history.firstTickFrom(milliseconds(5000)), 0u);
}

TEST(TrendHistoryTest, FirstTickFromATime) {
    TrendHistory history(3);
    // Wrapped: ticks 2, 3 and 4 kept, at 2, 3 and 4 seconds.
    recordTicks(history, 0, 5);
    struct Row {
        int64_t from;
        std::size_t tick;
    };
    // The result is the first tick at or after the time asked for, so 2001 skips the tick at 2000.
    // Past the newest tick it is the size, here 3, which is not a readable position.
    for (const Row row :
         {Row{0, 0}, Row{2000, 0}, Row{2001, 1}, Row{3000, 1}, Row{4000, 2}, Row{4001, 3}}) {
        SCOPED_TRACE(row.from);
        EXPECT_EQ(history.firstTickFrom(milliseconds(row.from)), row.tick);
    }
    EXPECT_EQ(TrendHistory(2).firstTickFrom(milliseconds(0)), 0u);
}

TEST(TrendHistoryTest, RingWithoutRoomIsRefused) {
    EXPECT_THROW(TrendHistory(0), std::invalid_argument);
}

} // namespace
