#include "core/FileSizeSignal.h"

#include <csignal>

namespace brenlow {

void failWritesAtFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace brenlow
