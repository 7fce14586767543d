#include "server/CommandCall.h"

#include "server/ScpiSession.h"

#include <utility>

namespace brenlow::server {

namespace {

template <typename Value>
std::optional<Value> valueOrFail(CommandCall& call, std::variant<Value, ScpiError> parsed) {
    if (const auto* error = std::get_if<ScpiError>(&parsed)) {
        call.fail(error->code, error->detail);
        return std::nullopt;
    }
    return std::get<Value>(std::move(parsed));
}

} // namespace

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

std::optional<std::vector<int>> CommandCall::channels(std::size_t index, int lineCount) {
    return valueOrFail(*this, parseChannelList(unit.parameters.at(index), lineCount));
}

} // namespace brenlow::server
