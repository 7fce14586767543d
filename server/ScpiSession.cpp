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

void ScpiSession::reportInputOverrun(std::size_t bytes) {
    errorQueue.push(scpiError::kInputBufferOverrun,
                    "line of " + std::to_string(bytes) + "+ bytes dropped");
    target.log(peerName, "refused a line of more than " + std::to_string(bytes) +
                             " bytes (-363 input buffer overrun)");
}

std::string ScpiSession::execute(std::string_view line) {
    std::string replies;
    bool answered = false;
    // A header without a leading colon continues the path of the command
    // before it in the same message: "MEAS:FREQ? (@20);PER? (@20)".
    std::vector<std::string_view> path;
    for (const std::string_view text : splitProgramMessage(line)) {
        if (isBlank(text)) {
            continue;
        }
        auto parsed = parseProgramUnit(text);
        if (const auto* error = std::get_if<ScpiError>(&parsed)) {
            errorQueue.push(error->code, error->detail);
            break;
        }
        const ProgramUnit& unit = std::get<ProgramUnit>(parsed);
        const CommandRow* row = nullptr;
        std::vector<std::string_view> header;
        if (!unit.common && !unit.absolute && !path.empty()) {
            header = path;
            header.insert(header.end(), unit.mnemonics.begin(), unit.mnemonics.end());
            row = tree.find(false, header, unit.query);
        }
        if (row == nullptr) {
            header = unit.mnemonics;
            row = tree.find(unit.common, header, unit.query);
        }
        if (row == nullptr) {
            errorQueue.push(scpiError::kUndefinedHeader, unit.text.substr(0, unit.text.find(' ')));
            break;
        }
        const auto count = static_cast<int>(unit.parameters.size());
        if (count < row->minParameters) {
            errorQueue.push(scpiError::kMissingParameter, unit.text);
            break;
        }
        if (count > row->maxParameters) {
            errorQueue.push(scpiError::kParameterNotAllowed, unit.text);
            break;
        }
        if (!unit.common) {
            header.pop_back();
            path = std::move(header);
        }
        if (row->writes && !target.allowWrites()) {
            errorQueue.push(scpiError::kCommandProtected, "writes are not allowed");
            target.log(peerName, "refused " + loggableText(unit.text) +
                                     " (-203 command protected: writes are not allowed)");
            continue;
        }
        CommandCall call(*this, unit);
        row->handler(call);
        if (call.reply()) {
            replies += answered ? ";" : "";
            replies += *call.reply();
            answered = true;
        }
    }
    if (answered) {
        replies += '\n';
    }
    return replies;
}

} // namespace brenlow::server
