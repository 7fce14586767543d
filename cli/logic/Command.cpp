#include "cli/logic/Command.h"

#include "kestly.h"

namespace brenlow::cli {

bool cardExists(const CommandContext& context) {
    const int32_t cards = GetNumCards();
    if (context.card < cards) {
        return true;
    }
    context.err << "brenlow: no card " << context.card << " (the driver knows "
                << (cards > 0 ? cards : 0) << (cards == 1 ? " card" : " cards") << ")\n";
    return false;
}

} // namespace brenlow::cli
