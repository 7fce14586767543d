// One connection's SCPI session: its error queue and status registers, and
// the execution of its program messages, one line at a time, against the
// command tree it is handed. What the commands do to an instrument is
// theirs; the session reaches the instrument only through ScpiDevice.
#pragma once

#include "server/CommandTree.h"
#include "server/ErrorQueue.h"
#include "server/ScpiDevice.h"
#include "server/StatusRegisters.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace brenlow::server {

class ScpiSession {
public:
    // Replies held behind a waiting *OPC? beyond this are dropped with -430,
    // so a client that never triggers costs bounded memory.
    static constexpr std::size_t kHeldReplyLimit = 64 * 1024;

    // commands and device outlive the session.
    ScpiSession(const CommandTree& commands, ScpiDevice& device, std::string peer);

    // Runs one program message, a line without its LF (a CR before it is
    // white space). Returns the replies of its queries, separated by ';' and
    // ending with one LF, or nothing when no query answered. An error queues
    // an entry; a syntax or header error drops the rest of the line. While a
    // *OPC? waits for a reading's trigger, its line's replies and those of
    // every line after it are held, and come out together, in order, with
    // the line at which the reading completes.
    std::string execute(std::string_view line);

    // A line longer than the input buffer was dropped whole: -363.
    void reportInputOverrun(std::size_t bytes);

    // Queues an error and sets its class's event status bit.
    void queueError(int code, std::string_view detail = {});

    // *OPC: the operation complete bit now, or once the pending reading is
    // taken.
    void operationCompleteCommand();
    // *OPC?: whether its line's replies are held until the pending reading
    // is taken.
    void holdRepliesWhilePending();
    // *CLS: the error queue, the event registers and a waiting *OPC.
    void clearStatus();
    // *RST: the device reset; a waiting *OPC is dropped.
    void reset();

    // MAV: a reply of the line being run, or held, waits to be sent.
    bool messageAvailable() const { return answered || !held.empty(); }
    bool repliesHeld() const { return holding || !held.empty(); }

    ScpiDevice& device() { return target; }
    const std::string& peer() const { return peerName; }
    ErrorQueue& errors() { return errorQueue; }
    StatusRegisters& status() { return registers; }

private:
    // After each command: what waited for the pending reading completes
    // once none is pending.
    void settle();

    const CommandTree& tree;
    ScpiDevice& target;
    std::string peerName;
    ErrorQueue errorQueue;
    StatusRegisters registers;
    // The replies of the line being run.
    std::string replies;
    bool answered = false;
    // A *OPC waits for the operation complete bit; a *OPC? holds replies.
    bool completionWanted = false;
    bool holding = false;
    std::string held;
};

} // namespace brenlow::server
