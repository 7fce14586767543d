/*
 * Runs one client's program messages against a device and keeps that client's error queue, event
 * registers and reply state. execute() splits a line into commands, looks each up in the tree,
 * runs its handler and then calls settle(). Two marks span lines while the device has an operation
 * pending: completionWanted, and holding, which makes execute() gather replies in held instead of
 * returning them. settle() lifts both once nothing is pending, and the next execute() to end
 * without a hold sends the held replies first.
 */
#include "server/ScpiSession.h"

#include "server/CommandCall.h"
#include "server/LoggableText.h"
#include "server/ScpiParser.h"

#include <utility>
#include <vector>

namespace brenlow::server {

ScpiSession::ScpiSession(const CommandTree& commands, ScpiDevice& device, std::string peer)
    : tree(commands)
    , target(device)
    , peerName(std::move(peer)) {}

// The registers record the error even when the queue cannot take it; a failed push records the
// overflow as well.
void ScpiSession::queueError(int code, std::string_view detail) {
    registers.recordError(code);
    if (!errorQueue.push(code, detail)) {
        registers.recordError(scpiError::kQueueOverflow);
    }
}

void ScpiSession::reportInputOverrun(std::size_t bytes) {
    // The count is the limit the line passed, not its length: 4096 gives "line of 4096+ bytes
    // dropped".
    queueError(scpiError::kInputBufferOverrun,
               "line of " + std::to_string(bytes) + "+ bytes dropped");
    target.log(peerName, "refused a line of more than " + std::to_string(bytes) +
                             " bytes (-363 input buffer overrun)");
}

void ScpiSession::operationCompleteCommand() {
    if (target.operationPending()) {
        completionWanted = true;
    } else {
        registers.setEventStatus(eventStatus::kOperationComplete);
    }
}

void ScpiSession::holdRepliesWhilePending() {
    // Can start a hold but not end one, so replies already held keep their place until settle().
    holding = holding || target.operationPending();
}

void ScpiSession::clearStatus() {
    errorQueue.clear();
    registers.clearEvents();
    // A completion still awaited is forgotten, so settle() will not set its bit later; a hold on
    // replies stays.
    completionWanted = false;
}

void ScpiSession::reset() {
    completionWanted = false;
    if (auto error = target.reset(peerName, registers)) {
        queueError(error->code, error->detail);
    }
}

void ScpiSession::settle() {
    if (target.operationPending()) {
        return;
    }
    if (completionWanted) {
        completionWanted = false;
        registers.setEventStatus(eventStatus::kOperationComplete);
    }
    holding = false;
}

std::string ScpiSession::execute(std::string_view line) {
    replies.clear();
    answered = false;
    // A header without a leading colon continues the path of the command
    // before it in the same message: "MEAS:FREQ? (@20);PER? (@20)".
    std::vector<std::string_view> path;
    for (const std::string_view text : splitProgramMessage(line)) {
        if (isBlank(text)) {
            continue;
        }
        auto parsed = parseProgramUnit(text);
        if (const auto* error = std::get_if<ScpiError>(&parsed)) {
            queueError(error->code, error->detail);
            break;
        }
        const ProgramUnit& unit = std::get<ProgramUnit>(parsed);
        CommandTree::Lookup lookup;
        std::vector<std::string_view> header;
        if (!unit.common && !unit.absolute && !path.empty()) {
            header = path;
            header.insert(header.end(), unit.mnemonics.begin(), unit.mnemonics.end());
            lookup = tree.find(false, header, unit.query);
        }
        // Not found under the path, or no path to try: look from the root. After "MEAS:FREQ?",
        // "PER?" is tried as MEAS:PER first, then as PER.
        if (lookup.row == nullptr) {
            const bool suffixOutOfRange = lookup.suffixOutOfRange;
            header = unit.mnemonics;
            lookup = tree.find(unit.common, header, unit.query);
            // Keeps the more exact error when the first lookup failed only on a suffix.
            lookup.suffixOutOfRange = lookup.suffixOutOfRange || suffixOutOfRange;
        }
        const CommandRow* row = lookup.row;
        if (row == nullptr) {
            queueError(lookup.suffixOutOfRange ? scpiError::kHeaderSuffixOutOfRange
                                               : scpiError::kUndefinedHeader,
                       unit.text.substr(0, unit.text.find(' ')));
            break;
        }
        const auto count = static_cast<int>(unit.parameters.size());
        if (count < row->minParameters) {
            queueError(scpiError::kMissingParameter, unit.text);
            break;
        }
        if (count > row->maxParameters) {
            queueError(scpiError::kParameterNotAllowed, unit.text);
            break;
        }
        // Common commands leave the path alone, so "MEAS:FREQ? (@20);*OPC?;PER? (@20)" still tries
        // MEAS:PER.
        if (!unit.common) {
            header.pop_back();
            path = std::move(header);
        }
        if (row->writes && !target.allowWrites()) {
            queueError(scpiError::kCommandProtected, "writes are not allowed");
            target.log(peerName, "refused " + loggableText(unit.text) +
                                     " (-203 command protected: writes are not allowed)");
            // Unlike the errors above, a refused write does not end the message; later commands
            // still run.
            continue;
        }
        CommandCall call(*this, unit);
        row->handler(call);
        if (call.reply()) {
            // Tests answered, not the text, so an empty first reply still gets its separator.
            replies += answered ? ";" : "";
            replies += *call.reply();
            answered = true;
        }
        settle();
    }
    if (answered) {
        replies += '\n';
        answered = false;
    }
    if (holding) {
        held += replies;
        replies.clear();
        // Drops the replies of earlier lines too and ends the hold, so memory stays bounded and
        // later replies flow again.
        if (held.size() > kHeldReplyLimit) {
            held.clear();
            holding = false;
            queueError(scpiError::kQueryDeadlocked,
                       "more than " + std::to_string(kHeldReplyLimit) +
                           " bytes of replies held behind *OPC? dropped");
        }
        return {};
    }
    if (!held.empty()) {
        replies.insert(0, held);
        held.clear();
    }
    return std::move(replies);
}

} // namespace brenlow::server
