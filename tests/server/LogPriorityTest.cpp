// The journal's rank of each kind of line the server logs, read off its
// text: the card or system failing, a refusal or warning, and the rest.
#include "server/LogPriority.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

using brenlow::server::LogPriority;

// One case of the table. The text goes to logPriority exactly as written, tabs included, and the
// priority is what must come back.
struct PriorityRow {
    std::string name;
    std::string text;
    LogPriority priority;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PriorityRow. With it a failure names the row; without it GoogleTest would fall back to dumping
// the struct's bytes.
void PrintTo(const PriorityRow& row, std::ostream* os) {
    *os << row.name;
}

// No state to set up: logPriority is a free function that is given nothing but the text.
class LinePriority : public testing::TestWithParam<PriorityRow> {};

// Each row runs as a test of its own, so one wrong rank does not hide the others.
TEST_P(LinePriority, FollowsWhatTheLineReports) {
    EXPECT_EQ(brenlow::server::logPriority(GetParam().text), GetParam().priority);
}

// Several rows differ only in the part that decides: "Mem +64 < 000009C4 Status: 0000" is Info and
// the same write with "Status: 0012" is Error, as is a write once "FAIL: " stands before it. A
// refusal stays a Warning even when it quotes "failed: Error 0012". rowName generates the test
// names, which GoogleTest requires to be unique within the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Log, LinePriority,
    testing::Values(
        PriorityRow{"Listening",
                    "listening on 127.0.0.1:5025 for [0] Card [0C60]; writes refused; at most 4 "
                    "clients; idle timeout 120 s",
                    LogPriority::Info},
        PriorityRow{"ConnectionOpened", "connection opened", LogPriority::Info},
        PriorityRow{"ConnectionClosed", "connection closed (by the client)", LogPriority::Info},
        PriorityRow{"WriteThatWorked", "Mem +64 < 000009C4\tMCS Frequency 50 kHz",
                    LogPriority::Info},
        PriorityRow{"RegisterWriteWithStatusZero", "Mem +64 < 000009C4 Status: 0000",
                    LogPriority::Info},
        PriorityRow{"PulseSummary", "Generated 5 pulses, 2500/0, on pin C4 & C5",
                    LogPriority::Info},
        PriorityRow{"Stopping", "stopping on SIGTERM", LogPriority::Info},
        PriorityRow{"StartWarning",
                    "warning: listening beyond this machine. SCPI has no authentication: whoever "
                    "reaches this port can read the card",
                    LogPriority::Warning},
        PriorityRow{"WriteRefused",
                    "refused DIAG:REG:MEM 64,1 (-203 command protected: writes are not allowed)",
                    LogPriority::Warning},
        PriorityRow{"LineRefused",
                    "refused a line of more than 4096 bytes (-363 input buffer overrun)",
                    LogPriority::Warning},
        PriorityRow{"ConnectionRefused",
                    "connection refused: 4 clients already connected (--max-clients 4)",
                    LogPriority::Warning},
        // The client's own text cannot make its refusal an error.
        PriorityRow{"RefusalQuotingAFailure", "refused X failed: Error 0012 (-203 ...)",
                    LogPriority::Warning},
        PriorityRow{"WriteWithFailStatus", "FAIL: Mem +64 < 000009C4\tMCS Frequency 50 kHz",
                    LogPriority::Error},
        PriorityRow{"WriteWithErrorStatus", "Error 12 on I/O +3 < 80\tAll ports output",
                    LogPriority::Error},
        PriorityRow{"PulseUpdateFailed", "Failed to generate 5 pulses, 2500/0, on pin C4 & C5",
                    LogPriority::Error},
        PriorityRow{"RegisterWriteWithFailingStatus", "Mem +64 < 000009C4 Status: 0012",
                    LogPriority::Error},
        PriorityRow{"SpaceNotSelectedAgain",
                    "selecting the memory space again answered status 0012", LogPriority::Error},
        PriorityRow{"AcceptFailed", "accepting a connection failed: Too many open files",
                    LogPriority::Error}),
    rowName<PriorityRow>);

// The numbers are syslog's severities, where a lower one is graver: 3 is an error, 4 a warning, 6
// information.
TEST(JournalPrefix, IsTheSyslogLevelInAngleBrackets) {
    EXPECT_EQ(brenlow::server::journalPrefix(LogPriority::Error), "<3>");
    EXPECT_EQ(brenlow::server::journalPrefix(LogPriority::Warning), "<4>");
    EXPECT_EQ(brenlow::server::journalPrefix(LogPriority::Info), "<6>");
}

} // namespace
