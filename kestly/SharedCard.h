// One simulated card shared by every process of the user: the card's state
// lives in a file of the user's state folder, mapped into each process that
// uses the card, so what Ostrine writes Vantrel measures.
//
// Deleting the state files resets the cards, and another process may start
// a damaged file afresh: either way this process's file is no longer the one
// at the path. At most every kCheckInterval the card looks whether its file is
// still the one at its path, whole and as it was made, and when not it opens
// the path again, so that the processes share it again. The card stays at one
// address for its whole life, whichever file it follows, so that other
// threads may read through it without a lock.
#pragma once

#include "kestly/MappedState.h"
#include "kestly/SimCard.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// How often a process at most looks whether its state file is still the one
// at its path.
inline constexpr std::chrono::milliseconds kCheckInterval{100};

// The clock SharedCard is given: the coarse monotonic clock, which costs no
// system call.
std::chrono::nanoseconds checkClock();

class SharedCard {
public:
    // `now` is the time on the clock that later calls of card() pass.
    SharedCard(std::string folder, int32_t card, MappedState state, std::chrono::nanoseconds now);

    // The card for an access at time `now`. At most every kCheckInterval it
    // first looks whether the file is still the one at its path; when not,
    // it opens the path again and appends one line to messages. It never
    // waits for the lock: while another process holds it, it tries again at
    // the next check. When the path cannot be opened again, it says so once,
    // goes on with its old mapping and tries again at every check; the line
    // of the opening that succeeds follows.
    SimCard& card(std::chrono::nanoseconds now, std::vector<std::string>& messages) {
        if (now >= nextCheck) {
            check(now, messages);
        }
        return state.card();
    }

    // The same look, now, whenever the last one was; the next look of card()
    // is due kCheckInterval after `now`.
    void check(std::chrono::nanoseconds now, std::vector<std::string>& messages) {
        nextCheck = now + kCheckInterval;
        follow(messages);
    }

    // The card, without a look at its file.
    SimCard& card() { return state.card(); }

private:
    void follow(std::vector<std::string>& messages);

    std::string folder;
    int32_t number;
    MappedState state;
    std::chrono::nanoseconds nextCheck;
    bool followFailed = false; // said so already
};

} // namespace sim
