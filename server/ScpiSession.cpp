#include "server/ScpiSession.h"

#include "card/StartingSettings.h"
#include "server/CardCommands.h"
#include "server/CommandTree.h"

#include <utility>

namespace brenlow::server {

namespace {

constexpr std::size_t kLoggedLength = 80;

const CommandTree& commandTree() {
    static const CommandTree tree(instrumentCommands());
    return tree;
}

template <typename Value>
std::optional<Value> valueOrFail(CommandCall& call, std::variant<Value, ScpiError> parsed) {
    if (const auto* error = std::get_if<ScpiError>(&parsed)) {
        call.fail(error->code, error->detail);
        return std::nullopt;
    }
    return std::get<Value>(std::move(parsed));
}

} // namespace

Instrument::Instrument(int32_t card, bool allowWrites, std::string version, LogSink log)
    : cardNumber(card)
    , writesAllowed(allowWrites)
    , versionText(std::move(version))
    , sink(std::move(log)) {}

void Instrument::log(std::string_view peer, std::string_view text) const {
    std::string line(peer);
    line += ": ";
    line += text;
    sink(line);
}

std::string loggableText(std::string_view text) {
    std::string shown;
    for (const char c : text.substr(0, kLoggedLength)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte > 0x7E ? '?' : c;
    }
    if (text.size() > kLoggedLength) {
        shown += "...";
    }
    return shown;
}

ScpiSession::ScpiSession(Instrument& instrument, std::string peer)
    : card(instrument)
    , peerName(std::move(peer))
    , pulse(startingInputs(instrument.card())) {}

void ScpiSession::reset() {
    pulse = startingInputs(card.card());
}

void ScpiSession::reportInputOverrun(std::size_t bytes) {
    errorQueue.push(scpiError::kInputBufferOverrun,
                    "line of " + std::to_string(bytes) + "+ bytes dropped");
    card.log(peerName, "refused a line of more than " + std::to_string(bytes) +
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
            row = commandTree().find(false, header, unit.query);
        }
        if (row == nullptr) {
            header = unit.mnemonics;
            row = commandTree().find(unit.common, header, unit.query);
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
        if (row->writes && !card.allowWrites()) {
            errorQueue.push(scpiError::kCommandProtected, "writes are not allowed");
            card.log(peerName, "refused " + loggableText(unit.text) +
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

CommandCall::CommandCall(ScpiSession& callSession, const ProgramUnit& programUnit)
    : session(callSession)
    , unit(programUnit) {}

void CommandCall::fail(int code, std::string_view detail) {
    session.errors().push(code, detail);
}

std::optional<int64_t> CommandCall::integer(std::size_t index, int64_t minimum, int64_t maximum) {
    const auto value = valueOrFail(*this, parseIntegerParameter(unit.parameters.at(index)));
    if (value && (*value < minimum || *value > maximum)) {
        fail(scpiError::kDataOutOfRange, std::string(unit.parameters[index]) + " not in " +
                                             std::to_string(minimum) + " to " +
                                             std::to_string(maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<double> CommandCall::real(std::size_t index) {
    return valueOrFail(*this, parseRealParameter(unit.parameters.at(index)));
}

std::optional<bool> CommandCall::boolean(std::size_t index) {
    return valueOrFail(*this, parseBooleanParameter(unit.parameters.at(index)));
}

std::optional<std::vector<int>> CommandCall::channels(std::size_t index) {
    return valueOrFail(*this, parseChannelList(unit.parameters.at(index)));
}

} // namespace brenlow::server
