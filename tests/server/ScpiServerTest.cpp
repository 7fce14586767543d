// The server through raw sockets on 127.0.0.1, against the scripted fake
// driver: bad input as a table, then the bounds on clients, idle time, half
// lines and replies left unread.
#include "server/ScpiServer.h"

#include "server/CardCommands.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/LoopbackClient.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using brenlow::server::Instrument;
using brenlow::server::ScpiServer;
using brenlow::server::ServerLimits;
using namespace std::chrono_literals;

// The server on 127.0.0.1 and a port the system chose, its loop on a thread
// of its own; the log is kept for the tests.
class ServerFixture {
public:
    explicit ServerFixture(bool allowWrites, ServerLimits limits = {})
        : instrument(0, allowWrites, brenlow::kVersion,
                     [this](const std::string& line) {
                         std::lock_guard lock(logMutex);
                         log.push_back(line);
                     })
        , server(io, commands, instrument, limits) {
        port = server.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~ServerFixture() {
        asio::post(io, [this] { server.stop(); });
        loop.join();
    }

    // Runs f on the server's thread, so the fake's records are read safely.
    template <typename F> auto onServer(F f) {
        std::packaged_task<decltype(f())()> task(f);
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex);
        return log;
    }

    bool logHas(std::string_view text) {
        for (int tries = 0; tries < 100; ++tries) {
            for (const auto& line : logLines()) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    uint16_t port = 0;

private:
    std::mutex logMutex;
    std::vector<std::string> log;
    asio::io_context io;
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    Instrument instrument;
    ScpiServer server;
    std::thread loop;
};

void scriptCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    fake::script().reads[0x1500 + 0x1C] = 1250;
}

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
    if (row.noCardCall) {
        EXPECT_TRUE(fixture.onServer([] { return fake::calls().empty(); }));
    }
}

const std::string kIdentity =
    std::string("Brenlow,Brenlow test card,0C60,") + brenlow::kVersion + "\n";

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
    EXPECT_TRUE(fixture.logHas("connection closed (by the client)"));
    ASSERT_TRUE(other.send("*OPC?\n"));
    EXPECT_EQ(other.receiveLines(1), "1\n");
    // The half line ran nothing.
    EXPECT_TRUE(fixture.onServer([] { return fake::calls().empty(); }));
}

TEST_F(ServerBounds, OneClientOverTheLimitIsClosedAtOnce) {
    ServerLimits limits;
    limits.maxClients = 2;
    ServerFixture fixture(false, limits);
    LoopbackClient first(fixture.port);
    LoopbackClient second(fixture.port);
    ASSERT_TRUE(first.send("*OPC?\n"));
    ASSERT_TRUE(second.send("*OPC?\n"));
    EXPECT_EQ(first.receiveLines(1), "1\n");
    EXPECT_EQ(second.receiveLines(1), "1\n");
    LoopbackClient third(fixture.port);
    EXPECT_TRUE(third.closedByServer());
    EXPECT_TRUE(
        fixture.logHas("connection refused: 2 clients already connected (--max-clients 2)"));
    ASSERT_TRUE(first.send("*OPC?\n"));
    EXPECT_EQ(first.receiveLines(1), "1\n");
}

TEST_F(ServerBounds, IdleConnectionIsClosed) {
    ServerLimits limits;
    limits.idleTimeout = 300ms;
    ServerFixture fixture(false, limits);
    LoopbackClient client(fixture.port);
    ASSERT_TRUE(client.send("*OPC?\n"));
    EXPECT_EQ(client.receiveLines(1), "1\n");
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(fixture.logHas("connection closed (idle for 300 ms)"));
}

// A client that sends queries and never reads the replies: once more than
// the bound waits for it, it is closed, and another client is answered all
// along.
TEST_F(ServerBounds, ClientThatNeverReadsIsClosedAndBlocksNoOne) {
    ServerLimits limits;
    limits.maxUnreadBytes = 64 * 1024;
    ServerFixture fixture(false, limits);
    LoopbackClient reader(fixture.port);
    LoopbackClient neverReads(fixture.port, 4096);
    std::string queries;
    for (int i = 0; i < 1000; ++i) {
        queries += "MEAS:PER? (@20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20)\n";
    }
    bool closed = false;
    for (int round = 0; round < 200 && !closed; ++round) {
        closed = !neverReads.send(queries);
        ASSERT_TRUE(reader.send("*OPC?\n"));
        ASSERT_EQ(reader.receiveLines(1), "1\n");
        closed = closed || fixture.logHas("bytes of replies not read");
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(fixture.logHas("connection closed (more than 65536 bytes of replies not read)"));
}

} // namespace
