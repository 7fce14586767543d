// What brenlow's commands share: the exit statuses, what a run gets besides
// its options, and how a command's setup hands it to the program.
#pragma once

#include "card/CardList.h"
#include "cli/logic/Clock.h"

#include <cstdint>
#include <functional>
#include <ostream>

namespace CLI {
class App;
}

namespace brenlow::cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
// A limit was not kept, a card access answered a failing status (or the
// driver could not count its cards), or the server could not listen.
inline constexpr int kExitFailed = 1;
// Usage or bad input; nothing was done on the card.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoSuchCard = 3;

struct CommandContext {
    // The --card the command line gave, checked to be 0 or more.
    int32_t card = 0;
    // Results; everything else goes to err.
    std::ostream& out;
    std::ostream& err;
    Clock& clock;
    // Picks measure's default format (table on a terminal, CSV otherwise).
    bool outIsTerminal = false;
    // err is the journal's stream: serve's log lines carry their priority.
    bool errIsJournal = false;
};

// A command as its setup function added it to the program's command line.
struct CommandSetup {
    // The subcommand, which says whether the command line named it.
    CLI::App* subcommand = nullptr;
    // Once the command line has parsed, turns the texts given into the
    // command's options; throws an exception naming the option and the text
    // when one does not fit. None when the options need no conversion.
    std::function<void()> takeOptions;
    // Runs the command with those options; returns the exit status.
    std::function<int(const CommandContext&)> run;
};

// Whether the context's card is one the driver knows (one driver call):
// kExitSuccess when it is; otherwise says why on err and gives the status to
// exit with, kExitNoSuchCard, or kExitFailed when the driver could not count
// its cards.
int checkCard(const CommandContext& context);

// Whether card is one of the first `cards` (the used count countedCards
// gave); when not, says so on err as checkCard does. No driver call.
bool cardAmong(int32_t card, int32_t cards, std::ostream& err);

// Flushes context.out; when it could not be written, says so on err and
// gives kExitFailed, otherwise status.
int withOutputWritten(const CommandContext& context, int status);

// The driver's card count (one GetNumCards call); one line on err when it
// was cut or failed.
CardCount countedCards(std::ostream& err);

} // namespace brenlow::cli
