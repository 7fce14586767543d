#include "cli/logic/Command.h"

#include "cli/logic/OutputFile.h"

namespace brenlow::cli {

int withOutputWritten(const CommandContext& context, int status) {
    context.out.flush();
    if (context.out.good()) {
        return status;
    }
    context.err << "brenlow: " << outputFailure(context.out) << "\n";
    return kExitFailed;
}

CardCount countedCards(std::ostream& err) {
    const CardCount count = cardCount();
    for (const std::string& line : {cardCountWarning(count), cardCountFailure(count)}) {
        if (!line.empty()) {
            err << "brenlow: " << line << "\n";
        }
    }
    return count;
}

int checkCard(const CommandContext& context) {
    const CardCount count = countedCards(context.err);
    if (count.failed()) {
        return kExitFailed;
    }
    return cardAmong(context.card, count.used, context.err) ? kExitSuccess : kExitNoSuchCard;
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
