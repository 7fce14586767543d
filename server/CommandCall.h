// One command being run: its session, its parameters, and the reply or
// errors it makes. What every handler of a command table is given.
#pragma once

#include "server/NumericParameter.h"
#include "server/ScpiParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow::server {

class ScpiSession;

// A numeric setting's bounds and its value after *RST, which MINimum,
// MAXimum and DEFault stand for.
template <typename Value> struct SettingRange {
    Value minimum{};
    Value maximum{};
    Value byDefault{};

    Value limit(NumericParameter::Kind kind) const {
        return kind == NumericParameter::Kind::Minimum   ? minimum
               : kind == NumericParameter::Kind::Maximum ? maximum
                                                         : byDefault;
    }
};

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
    // malformed one, -222 outside its range (a channel list: of lines 0 to
    // lineCount - 1).
    // An exact integer: decimal, #H, #Q or #B.
    std::optional<int64_t> integer(std::size_t index, int64_t minimum, int64_t maximum);
    // An integer setting: any decimal, rounded, or MINimum, MAXimum or
    // DEFault of range.
    std::optional<int64_t> setting(std::size_t index, const SettingRange<int64_t>& range);
    // A number in unit (its suffix's multiplier applied), or MINimum,
    // MAXimum or DEFault, which come back as the range's value; the range
    // is the handler's to check.
    std::optional<double> number(std::size_t index, Unit unit, const SettingRange<double>& range);
    std::optional<bool> boolean(std::size_t index);
    // String program data, its quotes taken off: -104 for data of another
    // type.
    std::optional<std::string> quotedString(std::size_t index);
    std::optional<std::vector<int>> channels(std::size_t index, int lineCount);

    // A setting's query: nothing for the setting itself, else the
    // MINimum, MAXimum or DEFault of its parameter at index 0. Sets failed()
    // (-224 queued) when that parameter is something else.
    std::optional<NumericParameter::Kind> limitAsked();
    bool failed() const { return failures > 0; }

private:
    std::optional<std::string> replyText;
    int failures = 0;
};

} // namespace brenlow::server
