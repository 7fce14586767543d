/*
 * Moves a card whose state file was cut short, overwritten, removed or replaced onto the file now
 * at its path. The folder is made again if need be, its lock taken, the file opened under that
 * lock, and the new mapping moved to the old one's address. A failure at any of these steps leaves
 * the old mapping in place, so the card goes on with it until a later check.
 */
#include "kestly/SharedCard.h"

#include "kestly/ErrorText.h"
#include "kestly/FolderLock.h"
#include "kestly/StateFolder.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace sim {

std::chrono::nanoseconds checkClock() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// The first look by card() is one interval away: with now at 5 s, it comes with the first call
// from 5.1 s on.
SharedCard::SharedCard(std::string stateFolder, int32_t card, MappedState mapped,
                       std::chrono::nanoseconds now)
    : folder(std::move(stateFolder))
    , number(card)
    , state(std::move(mapped))
    , nextCheck(now + kCheckInterval) {}

void SharedCard::follow(std::vector<std::string>& messages) {
    const auto changed = state.changed();
    if (!changed) {
        return;
    }
    const std::string line = "kestly-sim: " + state.path() + ": " + *changed + " while in use";
    // Said once; tried again at every check until it works.
    const auto failed = [&](const std::string& why) {
        if (!followFailed) {
            messages.push_back(line + ", and opening it again failed (" + why + "); card " +
                               std::to_string(number) + " goes on alone and tries again");
            followFailed = true;
        }
    };
    // Deleting the whole folder resets the cards too.
    if (const auto problem = makeStateFolder(folder, getuid())) {
        failed(folder + ": " + *problem);
        return;
    }
    std::string problem;
    bool busy = false;
    // Waits for nothing, as a register access may be what runs this. Held until return, so the
    // takeover happens under it too.
    const auto lock = FolderLock::take(folder, std::chrono::milliseconds(0), problem, busy);
    if (!lock) {
        // A busy lock is no failure: nothing is said, and followFailed stays as it was.
        if (!busy) {
            failed(folder + ": " + problem);
        }
        return;
    }
    MappedState::Opening opened = MappedState::openLocked(*lock, number);
    if (!opened.state) {
        failed(opened.error);
        return;
    }
    if (!state.takeOver(*opened.state)) {
        failed("mremap: " + errorText(errno));
        return;
    }
    // A later loss of the file may be reported again.
    followFailed = false;
    // No reason given means the file found was usable, such as one another process has already
    // built.
    if (!opened.afresh) {
        messages.push_back(line + "; card " + std::to_string(number) +
                           " uses the file now at this path");
    } else if (*opened.afresh == "missing") {
        messages.push_back(line + "; the card starts afresh");
    } else {
        messages.push_back(line + ", now " + *opened.afresh + "; the card starts afresh");
    }
}

} // namespace sim
