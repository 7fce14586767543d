// One command being run: its session, its parameters, and the reply or
// errors it makes. What every handler of a command table is given.
#pragma once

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
    std::optional<int64_t> integer(std::size_t index, int64_t minimum, int64_t maximum);
    std::optional<double> real(std::size_t index);
    std::optional<bool> boolean(std::size_t index);
    std::optional<std::vector<int>> channels(std::size_t index, int lineCount);

private:
    std::optional<std::string> replyText;
};

} // namespace brenlow::server
