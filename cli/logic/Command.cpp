#include "cli/logic/Command.h"

#include "card/CardList.h"

namespace brenlow::cli {

int withOutputWritten(const CommandContext& context, int status) {
    context.out.flush();
    if (context.out.good()) {
        return status;
    }
    context.err << "brenlow: the output could not be written\n";
    return kExitFailed;
}

int32_t usedCardCount(std::ostream& err) {
    const CardCount count = cardCount();
    if (const std::string warning = cardCountWarning(count); !warning.empty()) {
        err << "brenlow: " << warning << "\n";
    }
    return count.used;
}

bool cardExists(const CommandContext& context) {
    return cardAmong(context.card, usedCardCount(context.err), context.err);
}

bool cardAmong(int32_t card, int32_t cards, std::ostream& err) {
    if (card < cards) {
        return true;
    }
    err << "brenlow: no card " << card << " (the driver knows " << (cards > 0 ? cards : 0)
        << (cards == 1 ? " card" : " cards") << ")\n";
    return false;
}

} // namespace brenlow::cli
