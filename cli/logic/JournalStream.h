// Whether a standard stream goes to the systemd journal. systemd names the
// stream it connects a service's output to in JOURNAL_STREAM, as
// "<device>:<inode>"; a stream that is that very file is read by the
// journal, which then takes a "<N>" at the front of a line as its priority.
// A stream the service's command redirected elsewhere is not, even with the
// variable inherited.
#pragma once

namespace brenlow::cli {

// journalStream: the variable's value, or null when it is not set.
bool isJournalStream(int fd, const char* journalStream);

} // namespace brenlow::cli
