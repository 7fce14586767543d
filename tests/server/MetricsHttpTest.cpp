// The metrics' HTTP side against the scripted fake card through raw sockets
// on 127.0.0.1: the landing page, connections kept for the next scrape,
// clients that send nothing or half a request, the bound on each address,
// basic authentication, and the rank of every line it logs.
#include "server/CardScraper.h"
#include "server/MetricsServer.h"

#include "core/Version.h"
#include "fake/FakeKestly.h"
#include "support/LoopbackClient.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <crypt.h>

#include <charconv>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using brenlow::server::CardScraper;
using brenlow::server::Instrument;
using brenlow::server::LogPriority;
using brenlow::server::MetricsLimits;
using brenlow::server::MetricsServer;
using brenlow::server::WebSettings;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void scriptCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// One answer read off a connection that stays open: the status line and
// headers, then as many bytes of body as Content-Length says (none for
// HEAD).
struct Answer {
    std::string head;
    std::string body;
};

Answer readAnswer(LoopbackClient& client, bool head = false) {
    Answer answer;
    for (std::string line = client.receiveLine(); !line.empty(); line = client.receiveLine()) {
        answer.head += line;
        if (line == "\r\n") {
            break;
        }
    }
    const std::string_view field = "Content-Length: ";
    const std::size_t at = answer.head.find(field);
    std::size_t length = 0;
    if (at != std::string::npos && !head) {
        const char* begin = answer.head.data() + at + field.size();
        std::from_chars(begin, answer.head.data() + answer.head.size(), length);
    }
    while (answer.body.size() < length) {
        const std::string line = client.receiveLine();
        if (line.empty()) {
            break;
        }
        answer.body += line;
    }
    return answer;
}

std::string request(std::string_view method, std::string_view path,
                    std::string_view extraHeaders = {}) {
    return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(extraHeaders) + "\r\n";
}

struct LogLine {
    LogPriority priority;
    std::string text;
};

// The metrics alone on a loop of their own, as brenlow serve runs them,
// with the log kept with each line's priority.
class HttpFixture {
public:
    explicit HttpFixture(MetricsLimits limits = {}, WebSettings web = {})
        : instrument(0, false, brenlow::kVersion,
                     [this](LogPriority priority, const std::string& line) {
                         std::lock_guard lock(logMutex);
                         log.push_back({priority, line});
                     })
        , scraper(io, {0}, brenlow::kVersion)
        , metrics([this](auto deadline) { return scraper.scrape(deadline); }, instrument, limits,
                  std::move(web))
        , guard(asio::make_work_guard(io)) {
        port = metrics.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~HttpFixture() {
        asio::post(io, [this] {
            scraper.close();
            guard.reset();
        });
        loop.join();
        metrics.stop();
    }

    // The first line holding text, if any.
    std::optional<LogLine> logged(std::string_view text) {
        std::lock_guard lock(logMutex);
        for (const LogLine& line : log) {
            if (has(line.text, text)) {
                return line;
            }
        }
        return std::nullopt;
    }

    std::size_t logSize() {
        std::lock_guard lock(logMutex);
        return log.size();
    }

    // A scrape on a connection of its own: its answer and how long it took.
    std::pair<Answer, Clock::duration> timedScrape(std::string_view extraHeaders = {}) {
        const auto start = Clock::now();
        LoopbackClient client(port);
        client.send(request("GET", "/metrics", extraHeaders));
        Answer answer = readAnswer(client);
        return {std::move(answer), Clock::now() - start};
    }

    uint16_t port = 0;
    // Where the card is reached.
    asio::io_context io;

private:
    std::mutex logMutex;
    std::vector<LogLine> log;
    Instrument instrument;
    CardScraper scraper;
    MetricsServer metrics;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::thread loop;
};

class MetricsHttp : public testing::Test {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_F(MetricsHttp, LandingPageLinksToTheMetrics) {
    HttpFixture fixture;
    LoopbackClient client(fixture.port);
    client.send(request("GET", "/"));
    const Answer page = readAnswer(client);
    EXPECT_TRUE(page.head.starts_with("HTTP/1.1 200 OK\r\n")) << page.head;
    EXPECT_TRUE(has(page.head, "Content-Type: text/html; charset=utf-8\r\n")) << page.head;
    EXPECT_TRUE(page.body.starts_with("<!DOCTYPE html>\n")) << page.body;
    EXPECT_TRUE(has(page.body, "<a href=\"metrics\">Metrics</a>")) << page.body;
    EXPECT_TRUE(has(page.body, brenlow::kVersion)) << page.body;

    client.send(request("HEAD", "/"));
    const Answer head = readAnswer(client, true);
    EXPECT_TRUE(head.head.starts_with("HTTP/1.1 200 OK\r\n")) << head.head;
    EXPECT_TRUE(has(head.head, "Content-Length: " + std::to_string(page.body.size()) + "\r\n"));
    // The next answer follows the headers: no body came between.
    client.send(request("POST", "/", "Content-Length: 0\r\n"));
    const Answer post = readAnswer(client);
    EXPECT_TRUE(post.head.starts_with("HTTP/1.1 405 Method Not Allowed\r\n")) << post.head;
    EXPECT_TRUE(has(post.head, "Allow: GET, HEAD\r\n"));
}

// A scraper sends request after request on one connection, and each is
// answered on it, the card read each time.
TEST_F(MetricsHttp, ConnectionIsKeptForTheNextScrape) {
    HttpFixture fixture;
    LoopbackClient client(fixture.port);
    for (int scrape = 0; scrape < 3; ++scrape) {
        SCOPED_TRACE(scrape);
        fake::calls().clear();
        ASSERT_TRUE(client.send(request("GET", "/metrics")));
        const Answer answer = readAnswer(client);
        EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n")) << answer.head;
        EXPECT_FALSE(has(answer.head, "Connection: close"));
        EXPECT_TRUE(has(answer.body, "\nbrenlow_up{card=\"0\"} 1\n"));
        EXPECT_EQ(fake::calls().size(), 1u + 24u * 5u);
    }
}

// Four clients that send nothing and four that send half a request, all
// held open: a scrape is still answered at once.
TEST_F(MetricsHttp, StuckClientsLeaveRoomForTheScraper) {
    HttpFixture fixture;
    std::vector<std::unique_ptr<LoopbackClient>> stuck;
    for (int i = 0; i < 4; ++i) {
        stuck.push_back(std::make_unique<LoopbackClient>(fixture.port));
        stuck.push_back(std::make_unique<LoopbackClient>(fixture.port));
        ASSERT_TRUE(stuck.back()->send("GET /metrics HTTP/1.1\r\nHost: 127."));
    }
    const auto [answer, took] = fixture.timedScrape();
    EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n")) << answer.head;
    // A bound far above the time it takes, only to catch a scrape that
    // waits for a stuck client's timeout; the time itself is reported.
    EXPECT_LT(took, 5s);
    const double milliseconds = std::chrono::duration<double, std::milli>(took).count();
    RecordProperty("scrape_ms_with_8_stuck_clients", std::to_string(milliseconds));
    std::printf("a scrape beside 4 silent and 4 half-sent connections took %.2f ms\n",
                milliseconds);
}

struct StallRow {
    std::string name;
    // Sent at once, then one byte of trickle every 100 ms (none: nothing).
    std::string start;
    std::string trickle;
};

void PrintTo(const StallRow& row, std::ostream* os) {
    *os << row.name;
}

class RequestDeadline : public testing::TestWithParam<StallRow> {
protected:
    void SetUp() override { scriptCard(); }
};

// However the request comes (or does not), the connection goes at its
// deadline with one line naming its peer, and the scrapes meanwhile are
// answered.
TEST_P(RequestDeadline, ClosesAConnectionWhoseRequestDoesNotArriveWhole) {
    const StallRow& row = GetParam();
    MetricsLimits limits;
    limits.requestDeadline = 1s;
    HttpFixture fixture(limits);
    LoopbackClient slow(fixture.port);
    ASSERT_TRUE(slow.send(row.start));
    const auto start = Clock::now();
    bool closed = false;
    for (std::size_t sent = 0; Clock::now() - start < 5s && !closed; ++sent) {
        if (!row.trickle.empty() &&
            !slow.send(std::string(1, row.trickle[sent % row.trickle.size()]))) {
            closed = true;
            break;
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(fixture.timedScrape().first.head.starts_with("HTTP/1.1 200 OK\r\n"));
        closed = Clock::now() - start > 1500ms && slow.closedByServer();
    }
    EXPECT_TRUE(closed || slow.closedByServer());
    const auto line = fixture.logged("metrics: no whole request within 1 s of connecting; "
                                     "connection closed");
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->text.starts_with("127.0.0.1:")) << line->text;
    EXPECT_EQ(line->priority, LogPriority::Warning);
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, RequestDeadline,
    testing::Values(StallRow{"SilentClient", "", ""},
                    StallRow{"HalfSentRequest", "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n", ""},
                    StallRow{"TricklingHeaders", "GET /metrics HTTP/1.1\r\n", "X-A: b\r\n"}),
    rowName<StallRow>);

TEST_F(MetricsHttp, KeptConnectionThatTricklesItsNextRequestIsClosed) {
    MetricsLimits limits;
    limits.requestDeadline = 1s;
    limits.timeout = 1s;
    HttpFixture fixture(limits);
    LoopbackClient client(fixture.port);
    client.send(request("GET", "/metrics"));
    ASSERT_TRUE(readAnswer(client).head.starts_with("HTTP/1.1 200 OK\r\n"));
    client.send("GET /metrics HTTP/1.1\r\n");
    const auto start = Clock::now();
    while (Clock::now() - start < 6s && client.send("X")) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(client.closedByServer());
    const auto line = fixture.logged("metrics: no whole request within 2 s of the last answer; "
                                     "connection closed");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->priority, LogPriority::Warning);
}

// Between scrapes a kept connection is quiet: the library's own timeout
// closes it, and that is no refusal to log.
TEST_F(MetricsHttp, QuietKeptConnectionIsClosedWithoutALogLine) {
    MetricsLimits limits;
    limits.timeout = 1s;
    HttpFixture fixture(limits);
    LoopbackClient client(fixture.port);
    client.send(request("GET", "/metrics"));
    ASSERT_TRUE(readAnswer(client).head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(client.receiveAll(3), "");
    EXPECT_TRUE(client.closed);
    EXPECT_EQ(fixture.logSize(), 0u);
}

TEST_F(MetricsHttp, OneAddressHoldsAtMostItsShare) {
    MetricsLimits limits;
    limits.maxConnectionsPerAddress = 2;
    HttpFixture fixture(limits);
    auto first = std::make_unique<LoopbackClient>(fixture.port);
    LoopbackClient second(fixture.port);
    ASSERT_TRUE(first->send("GET /metr"));
    ASSERT_TRUE(second.send("GET /metr"));
    // Both taken in by the library's threads before the third comes.
    std::this_thread::sleep_for(200ms);
    // Refused at once: closed, not left waiting.
    const auto start = Clock::now();
    LoopbackClient third(fixture.port);
    third.send(request("GET", "/metrics"));
    EXPECT_EQ(third.receiveAll(), "");
    EXPECT_TRUE(third.closed);
    EXPECT_LT(Clock::now() - start, 1500ms);
    const auto line = fixture.logged(
        "metrics: connection refused: 2 connections from this address already (at most 2)");
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->text.starts_with("127.0.0.1:")) << line->text;
    EXPECT_EQ(line->priority, LogPriority::Warning);

    first.reset();
    // The slot goes when the library has seen the close.
    const auto freed = Clock::now();
    bool served = false;
    while (!served && Clock::now() - freed < 5s) {
        served = fixture.timedScrape().first.head.starts_with("HTTP/1.1 200 OK\r\n");
    }
    EXPECT_TRUE(served);
}

// The hash of "s3cret" at bcrypt's lowest cost, made here.
std::string s3cretHash() {
    crypt_data data{};
    const char* setting =
        crypt_gensalt_rn("$2y$", 4, nullptr, 0, data.setting, sizeof data.setting);
    return crypt_rn("s3cret", setting, &data, sizeof data);
}

struct AuthRow {
    std::string name;
    std::string path;
    // An Authorization header, or none.
    std::string authorization;
    std::string statusLine;
    // The refusal's log line, or none for an answer.
    std::string logged;
};

void PrintTo(const AuthRow& row, std::ostream* os) {
    *os << row.name;
}

class BasicAuthentication : public testing::TestWithParam<AuthRow> {
protected:
    void SetUp() override { scriptCard(); }
};

TEST_P(BasicAuthentication, LetsOnlyItsUsersIn) {
    const AuthRow& row = GetParam();
    WebSettings web;
    web.users = {{"prometheus", s3cretHash()}};
    HttpFixture fixture({}, web);
    LoopbackClient client(fixture.port);
    client.send(
        request("GET", row.path,
                row.authorization.empty() ? "" : "Authorization: " + row.authorization + "\r\n"));
    const Answer answer = readAnswer(client);
    EXPECT_TRUE(answer.head.starts_with(row.statusLine + "\r\n")) << answer.head;
    if (row.logged.empty()) {
        EXPECT_EQ(fixture.logSize(), 0u);
        return;
    }
    EXPECT_TRUE(has(answer.head, "WWW-Authenticate: Basic realm=\"brenlow\"\r\n")) << answer.head;
    EXPECT_FALSE(has(answer.body, "brenlow_"));
    const auto line = fixture.logged(row.logged);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->text.starts_with("127.0.0.1:")) << line->text;
    EXPECT_EQ(line->priority, LogPriority::Warning);
}

// "prometheus:s3cret", "prometheus:wrong", "grafana:s3cret" in base 64.
INSTANTIATE_TEST_SUITE_P(
    Metrics, BasicAuthentication,
    testing::Values(
        AuthRow{"RightPassword", "/metrics", "Basic cHJvbWV0aGV1czpzM2NyZXQ=", "HTTP/1.1 200 OK",
                ""},
        AuthRow{"RightPasswordForThePage", "/", "Basic cHJvbWV0aGV1czpzM2NyZXQ=", "HTTP/1.1 200 OK",
                ""},
        AuthRow{"NoCredentials", "/metrics", "", "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: no user name and password)"},
        AuthRow{"NoCredentialsForThePage", "/", "", "HTTP/1.1 401 Unauthorized",
                "metrics: GET / refused (401: no user name and password)"},
        AuthRow{"WrongPassword", "/metrics",
                "Basic cHJvbWV0aGV1czp3cm9uZw==", "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: wrong password for user 'prometheus')"},
        AuthRow{"UnknownUser", "/metrics",
                "Basic Z3JhZmFuYTpzM2NyZXQ=", "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: no user 'grafana')"},
        AuthRow{"OtherScheme", "/metrics",
                "Bearer cHJvbWV0aGV1czpzM2NyZXQ=", "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: no user name and password)"},
        AuthRow{"NotBase64", "/metrics", "Basic !!!!", "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: no user name and password)"},
        // The scheme is a word in any case, and blanks after the value are
        // the field's.
        AuthRow{"SchemeInLowerCase", "/metrics",
                "basic cHJvbWV0aGV1czpzM2NyZXQ=", "HTTP/1.1 200 OK", ""},
        AuthRow{"BlankAfterTheCredentials", "/metrics", "Basic cHJvbWV0aGV1czpzM2NyZXQ= \t",
                "HTTP/1.1 200 OK", ""},
        // "prometheus:s3cret\0": crypt(3) would read the password up to the
        // NUL, and take it for the right one.
        AuthRow{"PasswordWithANulByte", "/metrics", "Basic cHJvbWV0aGV1czpzM2NyZXQA",
                "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: wrong password for user 'prometheus')"},
        // "prometheus\0:s3cret".
        AuthRow{"UserNameWithANulByte", "/metrics", "Basic cHJvbWV0aGV1cwA6czNjcmV0",
                "HTTP/1.1 401 Unauthorized",
                "metrics: GET /metrics refused (401: no user 'prometheus?')"}),
    rowName<AuthRow>);

TEST_F(MetricsHttp, RefusalsWarnAndACardNotReachedIsAnError) {
    HttpFixture fixture;
    LoopbackClient client(fixture.port);
    client.send(request("GET", "/other"));
    EXPECT_TRUE(readAnswer(client).head.starts_with("HTTP/1.1 404 Not Found\r\n"));
    const auto notFound =
        fixture.logged("metrics: GET /other refused (404: only / and /metrics are served)");
    ASSERT_TRUE(notFound.has_value());
    EXPECT_EQ(notFound->priority, LogPriority::Warning);

    // The loop is held busy, as by a long card call.
    std::promise<void> release;
    asio::post(fixture.io, [held = release.get_future().share()] { held.wait(); });
    const Answer unavailable =
        fixture.timedScrape("X-Prometheus-Scrape-Timeout-Seconds: 0.2\r\n").first;
    release.set_value();
    EXPECT_TRUE(unavailable.head.starts_with("HTTP/1.1 503 Service Unavailable\r\n"));
    const auto notReached = fixture.logged("metrics: the card was not reached within 200 ms (503)");
    ASSERT_TRUE(notReached.has_value());
    EXPECT_EQ(notReached->priority, LogPriority::Error);
}

} // namespace
