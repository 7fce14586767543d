// The measurement history behind the trend windows: every line's raw counts,
// one sample a tick, in a ring of fixed size, so that a trend opened later
// shows what came before and memory stays bounded however long the tool runs.
#pragma once

#include "card/CardRegisters.h"
#include "card/ReadingTexts.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

static_assert(sizeof(brenlow::LineCounts) == 12, "the ring's size is counted at 12 bytes a sample");

// The counts of all lines of one tick, line n at index n.
using TickSamples = std::array<brenlow::LineCounts, brenlow::kLineCount>;

// How a tick follows the tick recorded before it.
enum class TickJoin : uint8_t {
    // The next tick of the same reading: a plot joins the two.
    Continues,
    // The first tick after a pause (Stop, then Start): a plot leaves a gap.
    AfterPause,
    // The first tick on another card, or the first tick of all: the history of
    // that card starts here; statistics look no further back.
    NewCard,
};

class TrendHistory {
public:
    // An hour and a minute at one tick a second: a minute more than the
    // longest span, so that a plot of the last hour never holds a tick that
    // the next tick pushes out of the ring (which would make it read its hour
    // afresh).
    static constexpr std::size_t kDefaultTicks = 3660;

    // Allocates the whole ring at once (about 1 MB): recording never
    // allocates, so memory stays flat however long the tool runs.
    explicit TrendHistory(std::size_t tickSlots = kDefaultTicks);

    // Records one tick read on card `cardNumber` at `tickTime` (milliseconds on
    // the caller's steady clock). When the ring is full the oldest tick is
    // dropped. A time before the newest tick's is taken as the newest tick's,
    // so the ticks stay in time order whatever the clock does.
    void record(std::chrono::milliseconds tickTime, int32_t cardNumber, const TickSamples& lines);

    // The reading paused (Stop): the next tick recorded starts after a gap.
    void pause();

    std::size_t capacity() const { return tickCapacity; }
    std::size_t size() const { return tickCount; }
    bool isEmpty() const { return tickCount == 0; }

    // Ticks are numbered from 0, the oldest kept, to size() - 1, the newest.
    std::chrono::milliseconds time(std::size_t tick) const;
    int32_t card(std::size_t tick) const;
    TickJoin join(std::size_t tick) const;
    const brenlow::LineCounts& sample(std::size_t tick, int line) const;

    // The first tick at or after `from`; size() when there is none.
    std::size_t firstTickFrom(std::chrono::milliseconds from) const;

    // The first tick still kept of the newest card's history.
    std::size_t cardStart() const;

    // Running numbers of the ticks ever recorded, which stay with a tick as
    // older ones leave the ring: tick t is number firstNumber() + t, and the
    // next tick recorded will be endNumber().
    uint64_t firstNumber() const { return recorded - tickCount; }
    uint64_t endNumber() const { return recorded; }

    // Calls visit(tick, time, join, sample) for line `line` of every tick
    // from `first` to the newest, in order: the one way through the ring that
    // costs no index arithmetic per tick, for passes over the whole hour.
    template <class Visit> void visitTicks(std::size_t first, int line, Visit&& visit) const {
        const brenlow::LineCounts* lineSamples =
            samples.data() + static_cast<std::size_t>(line) * tickCapacity;
        std::size_t at = slot(first);
        for (std::size_t tick = first; tick < tickCount; ++tick) {
            const TickInfo& info = ticks[at];
            visit(tick, std::chrono::milliseconds(info.milliseconds), info.join, lineSamples[at]);
            if (++at == tickCapacity) {
                at = 0;
            }
        }
    }

private:
    struct TickInfo {
        int64_t milliseconds = 0;
        int32_t card = 0;
        TickJoin join = TickJoin::Continues;
    };

    std::size_t slot(std::size_t tick) const;

    std::size_t tickCapacity;
    std::size_t tickCount = 0;
    // The slot of tick 0.
    std::size_t oldestSlot = 0;
    // Ticks ever recorded, and the running number of the newest card's first
    // tick: whether that tick is still in the ring follows from the two.
    uint64_t recorded = 0;
    uint64_t newestCardFirst = 0;
    bool paused = false;
    std::vector<TickInfo> ticks;
    // Line-major: each line's samples lie together, in slot order, so a trend
    // reads one line's hour from one block of memory.
    std::vector<brenlow::LineCounts> samples;
};

} // namespace vantrel
