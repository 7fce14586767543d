// The instrument behind the server, shared by every connection, and one
// connection's SCPI session: its error queue, its pulse settings and the
// execution of its program messages, one line at a time.
#pragma once

#include "card/LoggedWriter.h"
#include "card/MotorControl.h"
#include "server/ErrorQueue.h"
#include "server/ScpiParser.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow::server {

// The card every session reaches, whether writes are allowed, and the log.
// Sessions use it one command at a time, so card access is serialized.
class Instrument {
public:
    Instrument(int32_t card, bool allowWrites, std::string version, LogSink log);

    int32_t card() const { return cardNumber; }
    bool allowWrites() const { return writesAllowed; }
    const std::string& version() const { return versionText; }

    // One log line "<peer>: <text>".
    void log(std::string_view peer, std::string_view text) const;

private:
    int32_t cardNumber;
    bool writesAllowed;
    std::string versionText;
    LogSink sink;
};

// A command's text as a log line may show it: control and non-ASCII bytes
// as '?', cut after 80 characters and "...".
std::string loggableText(std::string_view text);

class ScpiSession {
public:
    ScpiSession(Instrument& instrument, std::string peer);

    // Runs one program message, a line without its LF (a CR before it is
    // white space). Returns the replies of its queries, separated by ';' and
    // ending with one LF, or nothing when no query answered. An error queues
    // an entry; a syntax or header error drops the rest of the line.
    std::string execute(std::string_view line);

    // A line longer than the input buffer was dropped whole: -363.
    void reportInputOverrun(std::size_t bytes);

    // *RST: the pulse settings back to their start; never a card call.
    void reset();

    Instrument& instrument() { return card; }
    const std::string& peer() const { return peerName; }
    ErrorQueue& errors() { return errorQueue; }
    // The settings [SOURce:]PULSe:UPDate runs the motor-control update with.
    MotorControlInputs& pulseSettings() { return pulse; }

private:
    Instrument& card;
    std::string peerName;
    ErrorQueue errorQueue;
    MotorControlInputs pulse;
};

// One command being run: its parameters, and the reply or errors it makes.
class CommandCall {
public:
    CommandCall(ScpiSession& session, const ProgramUnit& unit);

    ScpiSession& session;
    const ProgramUnit& unit;

    std::span<const std::string_view> parameters() const { return unit.parameters; }
    bool hasParameter(std::size_t index) const { return index < unit.parameters.size(); }

    // A query's reply; a query that fails leaves it unanswered.
    void answer(std::string text) { replyText = std::move(text); }
    const std::optional<std::string>& reply() const { return replyText; }
    void fail(int code, std::string_view detail = {});

    // The parameter at index, or nothing with the error queued: -102 for a
    // malformed one, -222 outside its range.
    std::optional<int64_t> integer(std::size_t index, int64_t minimum, int64_t maximum);
    std::optional<double> real(std::size_t index);
    std::optional<bool> boolean(std::size_t index);
    std::optional<std::vector<int>> channels(std::size_t index);

private:
    std::optional<std::string> replyText;
};

} // namespace brenlow::server
