// One connection's SCPI session: its error queue and the execution of its
// program messages, one line at a time, against the command tree it is
// handed. What the commands do to an instrument is theirs; the session
// reaches the instrument only through ScpiDevice.
#pragma once

#include "server/CommandTree.h"
#include "server/ErrorQueue.h"
#include "server/ScpiDevice.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace brenlow::server {

class ScpiSession {
public:
    // commands and device outlive the session.
    ScpiSession(const CommandTree& commands, ScpiDevice& device, std::string peer);

    // Runs one program message, a line without its LF (a CR before it is
    // white space). Returns the replies of its queries, separated by ';' and
    // ending with one LF, or nothing when no query answered. An error queues
    // an entry; a syntax or header error drops the rest of the line.
    std::string execute(std::string_view line);

    // A line longer than the input buffer was dropped whole: -363.
    void reportInputOverrun(std::size_t bytes);

    // *RST: the device's settings back to their start.
    void reset() { target.reset(); }

    ScpiDevice& device() { return target; }
    const std::string& peer() const { return peerName; }
    ErrorQueue& errors() { return errorQueue; }

private:
    const CommandTree& tree;
    ScpiDevice& target;
    std::string peerName;
    ErrorQueue errorQueue;
};

} // namespace brenlow::server
