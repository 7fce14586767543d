// What an instrument programmer expects of a connection, through raw sockets
// on 127.0.0.1 against the scripted fake driver: every reply of a client
// that half-closes, a client that does not read throttled rather than
// dropped, a line that never ends released at its bound, a client over the
// limit refused at once, and keep-alive on every accepted socket.
#include "server/ScpiServer.h"

#include "support/LoopbackClient.h"
#include "support/RowName.h"
#include "tests/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using brenlow::server::ServerLimits;
using namespace std::chrono_literals;

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Sends rest (on a thread of its own, as the server may stop taking it until
// the replies are read) and then half-closes; reads every reply until the
// server closes, ten quiet seconds at most.
std::string sendAllThenHalfClose(LoopbackClient& client, const std::string& rest) {
    std::thread sender([&client, &rest] {
        client.send(rest);
        client.shutdownSending();
    });
    std::string replies = client.receiveAll(5);
    sender.join();
    return replies;
}

class ServerConnections : public testing::Test {
protected:
    void SetUp() override { scriptCard(); }
};

struct HalfCloseRow {
    std::string name;
    std::string sent;
    // Every reply, one a line; each the same.
    int replies = 0;
    std::string reply;
};

void PrintTo(const HalfCloseRow& row, std::ostream* os) {
    *os << row.name;
}

class HalfClose : public testing::TestWithParam<HalfCloseRow> {
protected:
    void SetUp() override { scriptCard(); }
};

// A script that writes its commands and then shuts its sending side (nc -N)
// still gets every reply, then the server closes.
TEST_P(HalfClose, EveryQueryAnswered) {
    const HalfCloseRow& row = GetParam();
    ServerFixture fixture(false);
    LoopbackClient client(fixture.port);
    ASSERT_TRUE(client.connected);
    const std::string replies = sendAllThenHalfClose(client, row.sent);
    EXPECT_TRUE(client.closed);
    const std::vector<std::string> lines = linesOf(replies);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(row.replies));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), row.reply),
              static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_TRUE(fixture.logHas(":" + std::to_string(client.localPort()) +
                               ": connection closed (by the client)"));
}

const std::string kFullPortQuery = "MEAS:FREQ? (@0:23)\n";
// The fake holds line 20 at 100 kHz; the others have no signal.
const std::string kFullPortReply = [] {
    std::string reply;
    for (int line = 0; line < 24; ++line) {
        reply += std::string(line > 0 ? "," : "") + (line == 20 ? "+1.00000E+05" : "9.91E+37");
    }
    return reply;
}();

INSTANTIATE_TEST_SUITE_P(
    Server, HalfClose,
    testing::Values(HalfCloseRow{"OneQuery", "*OPC?\n", 1, "1"},
                    HalfCloseRow{"TwoQueries", "*OPC?\n*OPC?\n", 2, "1"},
                    HalfCloseRow{"TenFullPortQueries", repeated(kFullPortQuery, 10), 10,
                                 kFullPortReply},
                    HalfCloseRow{"TwoThousandQueries", repeated("*OPC?\n", 2000), 2000, "1"},
                    // Past the bound of unread replies: the input waits, then runs.
                    HalfCloseRow{"TwoThousandFullPortQueries", repeated(kFullPortQuery, 2000), 2000,
                                 kFullPortReply},
                    HalfCloseRow{"CommandsAnswerNothing", "*CLS\n*OPC?\n*CLS\n", 1, "1"},
                    HalfCloseRow{"CarriageReturnLineFeeds", "*OPC?\r\n*OPC?\r\n", 2, "1"},
                    // No LF, no program message.
                    HalfCloseRow{"LastLineWithoutLineFeedDoesNotRun", "*OPC?\n*OPC?", 1, "1"}),
    rowName<HalfCloseRow>);

// A query and the bytes of one line of it.
const std::string kPeriodQuery = "MEAS:PER? (@20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20)\n";

// Rounds of 1000 queries: 31 MB in all, far more than the sockets of a
// client and a server hold (a few MB here).
constexpr int kFloodRounds = 500;

// Floods the server with queries without reading until it takes no more;
// the bytes taken.
std::size_t floodUntilRefused(LoopbackClient& client) {
    const std::string queries = repeated(kPeriodQuery, 1000);
    std::size_t taken = 0;
    for (int round = 0; round < kFloodRounds; ++round) {
        const std::size_t sent = client.sendUntilRefused(queries, 500ms);
        taken += sent;
        if (sent < queries.size()) {
            break;
        }
    }
    return taken;
}

// A client that writes many queries before it reads: the server stops
// reading its input while the replies wait, never drops it, serves another
// client meanwhile, and once the client reads, every reply is there.
TEST_F(ServerConnections, ClientThatDoesNotReadIsThrottledNotDropped) {
    ServerLimits limits;
    limits.maxUnreadBytes = 64 * 1024;
    ServerFixture fixture(false, limits);
    LoopbackClient reader(fixture.port);
    LoopbackClient slow(fixture.port, 4096);
    const std::size_t taken = floodUntilRefused(slow);
    ASSERT_LT(taken, kFloodRounds * 1000 * kPeriodQuery.size())
        << "the server never stopped reading";
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(reader.send("*OPC?\n"));
        ASSERT_EQ(reader.receiveLines(1), "1\n");
        std::this_thread::sleep_for(200ms);
    }
    for (const auto& line : fixture.logLines()) {
        EXPECT_EQ(line.find("connection closed"), std::string::npos) << line;
    }
    // The rest of the line the flood cut, then the half close.
    const std::size_t lines = (taken + kPeriodQuery.size() - 1) / kPeriodQuery.size();
    const std::string rest = kPeriodQuery.substr(taken % kPeriodQuery.size());
    const std::string replies =
        sendAllThenHalfClose(slow, taken % kPeriodQuery.size() == 0 ? std::string() : rest);
    EXPECT_EQ(linesOf(replies).size(), lines);
    EXPECT_TRUE(slow.closed);
}

// With an idle bound, a client that neither sends nor takes replies is
// closed at that bound, throttled or not.
TEST_F(ServerConnections, ThrottledClientIsClosedAtItsIdleBound) {
    ServerLimits limits;
    limits.maxUnreadBytes = 64 * 1024;
    limits.idleTimeout = 1s;
    ServerFixture fixture(false, limits);
    LoopbackClient slow(fixture.port, 4096);
    floodUntilRefused(slow);
    EXPECT_TRUE(fixture.logHas(
        ":" + std::to_string(slow.localPort()) + ": connection closed (idle for 1 s)", 5s));
}

struct TrickleRow {
    std::string name;
    // Sent one after the other, `gap` apart.
    std::vector<std::string> pieces;
    std::chrono::milliseconds gap;
    std::chrono::milliseconds lineTimeout;
    // What comes back, all of it; closed: the connection is closed for its line.
    std::string received;
    bool closed = false;
};

void PrintTo(const TrickleRow& row, std::ostream* os) {
    *os << row.name;
}

class Trickle : public testing::TestWithParam<TrickleRow> {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_P(Trickle, LineBound) {
    const TrickleRow& row = GetParam();
    ServerLimits limits;
    limits.lineTimeout = row.lineTimeout;
    ServerFixture fixture(false, limits);
    LoopbackClient other(fixture.port);
    LoopbackClient client(fixture.port);
    bool refused = false;
    for (std::size_t i = 0; i < row.pieces.size() && !refused; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(row.gap);
        }
        refused = !client.send(row.pieces[i]);
    }
    const std::string closeLine = ":" + std::to_string(client.localPort()) +
                                  ": connection closed (line not ended within " +
                                  std::to_string(row.lineTimeout.count()) + " ms)";
    if (row.closed) {
        EXPECT_TRUE(fixture.logHas(closeLine));
        EXPECT_EQ(client.receiveAll(), row.received);
        EXPECT_TRUE(client.closed);
    } else {
        const auto lines = std::count(row.received.begin(), row.received.end(), '\n');
        EXPECT_EQ(client.receiveLines(static_cast<int>(lines)), row.received);
        EXPECT_FALSE(fixture.logHas(closeLine, 0ms));
    }
    // The other client was served all along.
    ASSERT_TRUE(other.send("*OPC?\n"));
    EXPECT_EQ(other.receiveLines(1), "1\n");
}

const std::vector<std::string> kTrickledLine = {"*", "O", "P", "C", "?", " ", " ", " ",
                                                " ", " ", " ", " ", " ", " ", " ", "\n"};

INSTANTIATE_TEST_SUITE_P(
    Server, Trickle,
    testing::Values(
        TrickleRow{"ByteByByteReleasedAtTheBound", kTrickledLine, 100ms, 300ms, "", true},
        // The rest of an overlong line is still a line that does not end.
        TrickleRow{"OverlongLineReleasedAtTheBound",
                   {std::string(5000, 'A'), "A", "A", "A", "A", "A", "A", "A", "A", "\n"},
                   100ms,
                   300ms,
                   "",
                   true},
        TrickleRow{"PiecesWithinTheBoundAreServed", {"*OP", "C?", "\n"}, 100ms, 1000ms, "1\n"},
        // Each line ends at once, however long the whole takes.
        TrickleRow{"WholeLinesSlowlyAreServed",
                   {"*OPC?\n", "*OPC?\n", "*OPC?\n", "*OPC?\n", "*OPC?\n"},
                   150ms,
                   300ms,
                   "1\n1\n1\n1\n1\n"},
        TrickleRow{"NoBoundNeverReleases", kTrickledLine, 50ms, 0ms, "1\n"}),
    rowName<TrickleRow>);

// The port refuses connections while it holds its limit, so a client over
// it fails at its first call instead of waiting for a reply; a slot that
// frees is taken again.
TEST_F(ServerConnections, ClientOverTheLimitIsRefusedAtOnce) {
    ServerLimits limits;
    limits.maxClients = 2;
    ServerFixture fixture(false, limits);
    std::optional<LoopbackClient> first(std::in_place, fixture.port);
    LoopbackClient second(fixture.port);
    ASSERT_TRUE(first->send("*OPC?\n"));
    ASSERT_TRUE(second.send("*OPC?\n"));
    EXPECT_EQ(first->receiveLines(1), "1\n");
    EXPECT_EQ(second.receiveLines(1), "1\n");
    EXPECT_TRUE(
        fixture.logHas("server: refusing new connections: 2 clients connected (--max-clients 2)"));
    LoopbackClient third(fixture.port);
    EXPECT_FALSE(third.connected);
    EXPECT_EQ(third.connectError, ECONNREFUSED);
    ASSERT_TRUE(second.send("*OPC?\n"));
    EXPECT_EQ(second.receiveLines(1), "1\n");

    first.reset();
    EXPECT_TRUE(fixture.logHas("server: accepting new connections again"));
    LoopbackClient fourth(fixture.port);
    ASSERT_TRUE(fourth.connected);
    ASSERT_TRUE(fourth.send("*OPC?\n"));
    EXPECT_EQ(fourth.receiveLines(1), "1\n");
}

// The server's own end of the connection, found among this process's
// descriptors by the peer it names.
std::optional<int> serverSocketFor(const LoopbackClient& client) {
    std::optional<int> found;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (descriptors == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(descriptors)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (fd > 2 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == client.localPort()) {
            found = fd;
        }
    }
    ::closedir(descriptors);
    return found;
}

int socketOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(fd, level, name, &value, &size);
    return value;
}

// A quiet client is kept however long it waits; a dead peer is found by the
// system's keep-alive probes.
TEST_F(ServerConnections, AcceptedSocketsProbeForDeadPeers) {
    ServerFixture fixture(false);
    LoopbackClient client(fixture.port);
    ASSERT_TRUE(client.send("*OPC?\n"));
    ASSERT_EQ(client.receiveLines(1), "1\n");
    const std::optional<int> accepted = serverSocketFor(client);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(socketOption(*accepted, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPCNT), 6);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_NODELAY), 1);
}

} // namespace
