// brenlow: the Brenlow card from a shell and a test script.
#include "cli/logic/Clock.h"
#include "cli/logic/Command.h"
#include "cli/logic/JournalStream.h"
#include "cli/logic/OutputFile.h"
#include "cli/logic/Run.h"
#include "core/FileSizeSignal.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    brenlow::cli::installStopHandlers();
    brenlow::failWritesAtFileSizeLimit();
    brenlow::cli::SystemClock clock;
    brenlow::cli::StandardOutput output;
    try {
        return brenlow::cli::run(
            argc, argv, output.stream(), std::cerr, clock, isatty(STDOUT_FILENO) == 1,
            brenlow::cli::isJournalStream(STDERR_FILENO, std::getenv("JOURNAL_STREAM")));
    } catch (const std::exception& error) {
        // Out of memory and the like: a message and a failure, not an abort.
        output.stream().flush();
        std::cerr << "brenlow: " << error.what() << '\n';
        return brenlow::cli::kExitFailed;
    }
}
