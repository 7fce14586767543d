// The server through raw sockets on 127.0.0.1, against the scripted fake
// driver: bad input as a table, then half lines and idle time.
#include "server/ScpiServer.h"

#include "support/LoopbackClient.h"
#include "support/RowName.h"
#include "tests/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using brenlow::server::ServerLimits;
using namespace std::chrono_literals;

// One row of the table: the bytes sent in one go and the replies they must bring. Each reply in
// received has to end in a line feed, as the test counts those to know how many lines to wait for.
struct SocketRow {
    std::string name;
    std::string sent;
    // What comes back, all of it.
    std::string received;
    // Whether the card saw no call at all.
    bool noCardCall = false;
};

void PrintTo(const SocketRow& row, std::ostream* os) {
    *os << row.name;
}

class BadInputOverSocket : public testing::TestWithParam<SocketRow> {
protected:
    // The script is filled before a fixture exists, because the server's thread reads the same
    // global script once it runs.
    void SetUp() override { scriptCard(); }
};

TEST_P(BadInputOverSocket, AnsweredAndQueued) {
    const SocketRow& row = GetParam();
    ServerFixture fixture(false);
    LoopbackClient client(fixture.port);
    ASSERT_TRUE(client.connected);
    ASSERT_TRUE(client.send(row.sent));
    const auto expectedLines = std::count(row.received.begin(), row.received.end(), '\n');
    EXPECT_EQ(client.receiveLines(static_cast<int>(expectedLines)), row.received);
    // False leaves the calls unchecked; it does not demand that there were some.
    if (row.noCardCall) {
        EXPECT_TRUE(fixture.onServer([] { return fake::calls().empty(); }));
    }
}

const std::string kIdentity =
    std::string("Brenlow,Brenlow test card,0C60,") + brenlow::kVersion + "\n";

// The lengths sit on both sides of the 4096 byte limit: *OPC? and 4091 spaces make exactly 4096
// and run, while 5120 letters with *IDN? at their end are dropped as one line, so *IDN? is not
// answered. The row with a NUL gives its length, 11, because a plain literal would end at the NUL.
// A 32 bit read at 65534 would need bytes up to 65537, past the last one at 65535.
INSTANTIATE_TEST_SUITE_P(
    Server, BadInputOverSocket,
    testing::Values(
        SocketRow{"UnknownHeader", "FOO:BAR 1\nSYST:ERR?\n", "-113,\"Undefined header;FOO:BAR\"\n",
                  true},
        SocketRow{"BadChannelList", "MEAS:FREQ? (@1:x)\nSYST:ERR?\n",
                  "-102,\"Syntax error;(@1:x)\"\n", true},
        SocketRow{"Line24", "MEAS:FREQ? (@24)\nSYST:ERR?\n", "-222,\"Data out of range;line 24\"\n",
                  true},
        SocketRow{"OffsetPastTheSpace", "DIAG:REG:MEM? 65534\nSYST:ERR?\n",
                  "-222,\"Data out of range;32 bits at 65534 reach past the register space\"\n",
                  true},
        SocketRow{"LineOf5KiBDroppedWhole", std::string(5120, 'A') + "*IDN?\nSYST:ERR?\n",
                  "-363,\"Input buffer overrun;line of 4096+ bytes dropped\"\n", true},
        SocketRow{"LineOf4KiBStillRuns", "*OPC?" + std::string(4091, ' ') + "\n", "1\n", true},
        SocketRow{"CarriageReturnLineFeed", "*OPC?\r\n*OPC?\n", "1\n1\n", true},
        SocketRow{"StrayLineFeedsAnswerNothing", "\n\r\n\n*OPC?\n", "1\n", true},
        SocketRow{"NulAndBinaryBytes", std::string("*OPC?\0\n\x80\xff\x01\n", 11) + "SYST:ERR?\n",
                  "1\n-102,\"Syntax error;??\"\n", true},
        SocketRow{"WritesRefused", "DIAG:REG:MEM 64,1\nPULS:UPD\nSYST:ERR:COUN?\n", "2\n", true},
        SocketRow{"PipelinedQueries", "*IDN?\nMEAS:FREQ? (@20)\n", kIdentity + "+1.00000E+05\n",
                  false}),
    rowName<SocketRow>);

class ServerBounds : public testing::Test {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_F(ServerBounds, HalfALineThenCloseLeavesTheOthersServed) {
    ServerFixture fixture(false);
    LoopbackClient other(fixture.port);
    {
        LoopbackClient half(fixture.port);
        ASSERT_TRUE(half.send("MEAS:FREQ? (@2"));
        ASSERT_TRUE(other.send("*OPC?\n"));
        EXPECT_EQ(other.receiveLines(1), "1\n");
    }
    // The server notices the close on its own thread, so this waits for the log line, up to 2 s.
    // The second *OPC? is thus sent after the half line's connection has ended.
    EXPECT_TRUE(fixture.logHas("connection closed (by the client)"));
    ASSERT_TRUE(other.send("*OPC?\n"));
    EXPECT_EQ(other.receiveLines(1), "1\n");
    // The half line ran nothing.
    EXPECT_TRUE(fixture.onServer([] { return fake::calls().empty(); }));
}

TEST_F(ServerBounds, IdleConnectionIsClosed) {
    ServerLimits limits;
    limits.idleTimeout = 300ms;
    ServerFixture fixture(false, limits);
    LoopbackClient client(fixture.port);
    ASSERT_TRUE(client.send("*OPC?\n"));
    // The answer comes first, which shows that the close below is due to the idle time and not to
    // a connection that never worked.
    EXPECT_EQ(client.receiveLines(1), "1\n");
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(fixture.logHas("connection closed (idle for 300 ms)"));
}

} // namespace
