/*
 * Gives command handlers their parameters as typed values. Each getter parses one parameter of the
 * unit and, when that fails, queues the error on the session and returns nothing, so a handler can
 * simply stop. Getters other than limitAsked() expect the parameter to exist: at() throws for an
 * index past the end.
 */
#include "server/CommandCall.h"

#include "server/ScpiSession.h"

#include <utility>

namespace brenlow::server {

namespace {

// Splits a parser's result: an error goes to the call's fail(), a value is moved out.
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

// A reply already given, or given afterwards, is kept; failing only counts and queues.
void CommandCall::fail(int code, std::string_view detail) {
    ++failures;
    session.queueError(code, detail);
}

// Both bounds are allowed. With 0 to 255, "300" queues "300 not in 0 to 255".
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

std::optional<int64_t> CommandCall::setting(std::size_t index, const SettingRange<int64_t>& range) {
    const std::string_view text = unit.parameters.at(index);
    // This first parse only looks for a limit's name. Its error is dropped on purpose, as the
    // second parse below reports a bad parameter and would otherwise queue it twice.
    const auto limit = parseNumericParameter(text, Unit::None);
    if (const auto* named = std::get_if<NumericParameter>(&limit);
        named != nullptr && named->kind != NumericParameter::Kind::Value) {
        return range.limit(named->kind);
    }
    const auto value = valueOrFail(*this, parseRoundedInteger(text));
    // The check comes after rounding, so 255.4 passes a maximum of 255 as 255.
    if (value && (*value < range.minimum || *value > range.maximum)) {
        fail(scpiError::kDataOutOfRange, std::string(text) + " not in " +
                                             std::to_string(range.minimum) + " to " +
                                             std::to_string(range.maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<double> CommandCall::number(std::size_t index, Unit numberUnit,
                                          const SettingRange<double>& range) {
    const auto parsed =
        valueOrFail(*this, parseNumericParameter(unit.parameters.at(index), numberUnit));
    if (!parsed) {
        return std::nullopt;
    }
    if (parsed->kind != NumericParameter::Kind::Value) {
        return range.limit(parsed->kind);
    }
    return parsed->value;
}

std::optional<bool> CommandCall::boolean(std::size_t index) {
    return valueOrFail(*this, parseBooleanParameter(unit.parameters.at(index)));
}

std::optional<std::string> CommandCall::quotedString(std::size_t index) {
    return valueOrFail(*this, parseStringParameter(unit.parameters.at(index)));
}

std::optional<std::vector<int>> CommandCall::channels(std::size_t index, int lineCount) {
    return valueOrFail(*this, parseChannelList(unit.parameters.at(index), lineCount));
}

// Nothing comes back both for a missing parameter and for a bad one, so the caller has to ask
// failed() before answering with the setting itself.
std::optional<NumericParameter::Kind> CommandCall::limitAsked() {
    if (!hasParameter(0)) {
        return std::nullopt;
    }
    return valueOrFail(*this, parseLimitName(unit.parameters[0]));
}

} // namespace brenlow::server
