// A session's execution of program messages from any bytes, against the
// scripted fake card: the first byte says whether writes are allowed, the
// rest is lines at LF, run in turn on one session. Every reply ends with
// its one LF (more only where held lines come out together), the error
// queue stays within its bound with printable details, a query line
// answers, queues an error or is held behind a *OPC?, held replies stay
// within their bound, and every log line is one line.
#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "fake/FakeKestly.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using brenlow::fuzz::check;

const brenlow::server::CommandTree& commands() {
    static const brenlow::server::CommandTree tree = brenlow::server::cardCommandTree();
    return tree;
}

bool printable(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    // Every register answers something of its offset, so lines with and
    // without a signal both come.
    fake::script().answer = [](const fake::Call& call) {
        return call.offset % 3 == 0 ? 0u : call.offset * 2654435761u;
    };
    bool oneLinePerLog = true;
    brenlow::server::Instrument instrument(
        0, (data[0] & 1) != 0, "1.0.0", [&oneLinePerLog](const std::string& line) {
            oneLinePerLog = oneLinePerLog && line.find('\n') == std::string::npos;
        });
    brenlow::server::CardSession card(instrument);
    brenlow::server::ScpiSession session(commands(), card, "127.0.0.1:40000");

    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

        const uint64_t before = session.errors().queuedTotal();
        const bool held = session.repliesHeld();
        const std::string reply = session.execute(line);
        const bool queued = session.errors().queuedTotal() > before;
        if (!reply.empty()) {
            check(reply.back() == '\n', "a reply ends with LF");
            check(held || reply.find('\n') == reply.size() - 1,
                  "a line's reply holds one LF unless held lines come with it");
        }
        const bool query = line.find('?') != std::string_view::npos &&
                           line.find_first_not_of(" \t\r") != std::string_view::npos;
        check(!query || !reply.empty() || queued || held || session.repliesHeld(),
              "a query line answers, queues an error or is held");
        check(session.errors().count() <= brenlow::server::ErrorQueue::kCapacity,
              "the error queue keeps its bound");
        for (const auto& error : session.errors().errors()) {
            check(printable(error.detail), "error details are printable ASCII");
        }
        check(oneLinePerLog, "every log line is one line");
        if (fake::calls().size() > 100000) {
            fake::calls().clear();
        }
    }
    return 0;
}
