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
    if (context.card < count.used) {
        return kExitSuccess;
    }
    context.err << "brenlow: no card " << context.card << " (the driver knows " << count.used
                << (count.used == 1 ? " card" : " cards") << ")\n";
    return kExitNoSuchCard;
}

} // namespace brenlow::cli
