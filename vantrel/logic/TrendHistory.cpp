/*
 * Keeps the newest ticks in a ring of fixed size. record() fills the slots in turn and, once they
 * are full, overwrites the oldest, while readers use tick numbers that slot() maps onto the ring.
 * Running numbers that keep growing let cardStart() tell whether the newest card's first tick is
 * still held.
 */
#include "vantrel/logic/TrendHistory.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

TrendHistory::TrendHistory(std::size_t tickSlots)
    : tickCapacity(tickSlots)
    , ticks(tickSlots)
    , samples(tickSlots * static_cast<std::size_t>(brenlow::kLineCount)) {
    // slot() takes a remainder by the capacity, which must not be 0.
    if (tickSlots == 0) {
        throw std::invalid_argument("a trend history holds at least one tick");
    }
}

void TrendHistory::record(std::chrono::milliseconds tickTime, int32_t cardNumber,
                          const TickSamples& lines) {
    TickInfo info{tickTime.count(), cardNumber, TickJoin::NewCard};
    if (tickCount > 0) {
        const TickInfo& newest = ticks[slot(tickCount - 1)];
        // Times that never decrease are what the binary search in firstTickFrom() relies on.
        info.milliseconds = std::max(info.milliseconds, newest.milliseconds);
        if (cardNumber == newest.card) {
            info.join = paused ? TickJoin::AfterPause : TickJoin::Continues;
        }
    }
    if (info.join == TickJoin::NewCard) {
        // `recorded` is not yet incremented, so it is this tick's own running number.
        newestCardFirst = recorded;
    }
    paused = false;

    std::size_t at = 0;
    if (tickCount < tickCapacity) {
        at = slot(tickCount);
        ++tickCount;
    } else {
        at = oldestSlot;
        oldestSlot = (oldestSlot + 1) % tickCapacity;
    }
    ticks[at] = info;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        samples[line * tickCapacity + at] = lines[line];
    }
    ++recorded;
}

void TrendHistory::pause() {
    paused = true;
}

std::chrono::milliseconds TrendHistory::time(std::size_t tick) const {
    return std::chrono::milliseconds(ticks[slot(tick)].milliseconds);
}

int32_t TrendHistory::card(std::size_t tick) const {
    return ticks[slot(tick)].card;
}

TickJoin TrendHistory::join(std::size_t tick) const {
    return ticks[slot(tick)].join;
}

const brenlow::LineCounts& TrendHistory::sample(std::size_t tick, int line) const {
    return samples[static_cast<std::size_t>(line) * tickCapacity + slot(tick)];
}

std::size_t TrendHistory::firstTickFrom(std::chrono::milliseconds from) const {
    // The ticks are in time order: a binary search over tick numbers.
    std::size_t low = 0;
    // Starting at the count makes it the result when no tick is late enough, or none is held.
    std::size_t high = tickCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (time(middle) < from) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::size_t TrendHistory::cardStart() const {
    const uint64_t oldest = recorded - tickCount;
    // With 5000 recorded and 3660 held, the oldest is number 1340: a card begun at 2000 starts at
    // tick 660, one begun at 1000 at tick 0.
    return newestCardFirst > oldest ? static_cast<std::size_t>(newestCardFirst - oldest) : 0;
}

std::size_t TrendHistory::slot(std::size_t tick) const {
    return (oldestSlot + tick) % tickCapacity;
}

} // namespace vantrel
