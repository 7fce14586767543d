// brenlow as a function: the whole program between its command line and its
// exit status, with its output streams and clock as parameters.
#pragma once

#include "cli/logic/Clock.h"

#include <ostream>

namespace brenlow::cli {

// Parses the command line, then runs the command on the card. Results go to
// out, everything else to err. outIsTerminal picks measure's default format
// (table on a terminal, CSV otherwise); errIsJournal marks serve's log lines
// with their priority for the journal. Returns the exit status.
int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err, Clock& clock,
        bool outIsTerminal, bool errIsJournal = false);

} // namespace brenlow::cli
