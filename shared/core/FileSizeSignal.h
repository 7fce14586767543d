// A file size limit (`ulimit -f`) as the programs meet it: the write that
// reaches it fails with EFBIG, which every output reports and cuts back to
// its last whole row or record, rather than SIGXFSZ ending the program with
// part of one written.
#pragma once

namespace brenlow {

// Ignores SIGXFSZ for the process; each program calls it first in main.
void failWritesAtFileSizeLimit();

} // namespace brenlow
