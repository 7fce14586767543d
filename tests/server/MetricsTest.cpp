// The metrics against the scripted fake driver: the exposition text of a
// scrape, and the HTTP side through raw sockets on 127.0.0.1 beside a SCPI
// port on the same loop, with bad requests as a table and the bounds on
// clients, slow clients and the scraper's timeout.
#include "server/CardCommands.h"
#include "server/CardMetrics.h"
#include "server/CardScraper.h"
#include "server/MetricsServer.h"
#include "server/ScpiServer.h"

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

#include <future>
#include <mutex>
#include <thread>

namespace {

using brenlow::server::CardScraper;
using brenlow::server::Instrument;
using brenlow::server::MetricsLimits;
using brenlow::server::MetricsServer;
using brenlow::server::ScpiServer;
using namespace std::chrono_literals;

constexpr uint32_t kLine20 = 0x1500;

// Line 20 at 100 kHz, a quarter high, 5 ms low and 2.5 ms high; every other
// line without a signal.
void scriptCard(std::string name = "Brenlow test card") {
    // The fake is global and shared by the tests. Reset also drops the calls recorded so far, on
    // which the exact call counts below depend.
    fake::Reset();
    fake::script().numCards = 1;
    // The first value is the card's ok flag, and 0x0C60 is what the exposition shows as
    // identification="0C60".
    fake::script().cards[0] = {true, 0x0C60, std::move(name), std::nullopt, 0};
    // The durations come out at 8 microseconds a count: 625 gives 0.005 s and 312 gives 0.002496
    // s, which is why the high time is a little short of 2.5 ms. The 3 and the 1 give the duty
    // cycle, 1 part in 4.
    fake::script().reads[kLine20 + 0x1C] = 1250;
    fake::script().reads[kLine20 + 0x20] = 625;
    fake::script().reads[kLine20 + 0x24] = 312;
    fake::script().reads[kLine20 + 0x30] = 3;
    fake::script().reads[kLine20 + 0x34] = 1;
}

// Reads card 0 on the calling thread and formats the result, with no server or loop between. The
// report holds only pointers to labels and scrape, so both must live until writeCardMetrics has
// returned.
std::string scrapeText() {
    const brenlow::server::CardLabels labels(0);
    const auto scrape = brenlow::server::readCardScrape(0);
    brenlow::server::ExpositionText text;
    const brenlow::server::CardReport report{.labels = &labels, .scrape = &scrape, .readErrors = 0};
    brenlow::server::writeCardMetrics(text, {&report, 1}, 0);
    return text.take();
}

// A plain substring search. Callers put "\n" at the ends of a sample they want matched whole,
// since " 1" alone would also be found in " 100000".
bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// One card and what its exposition must and must not hold.
struct TextRow {
    std::string name;
    // The card's name as the driver gives it; the query fails when unset.
    std::optional<std::string> cardName;
    // Looked up with a newline added, so each entry must run to the end of its line, value
    // included.
    std::vector<std::string> present;
    // Looked up as they stand, so the beginning of a series name is enough to rule out the whole
    // series.
    std::vector<std::string> absent;
};

// Found by argument-dependent lookup, so that a failure shows the row's name.
void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.name;
}

class ExpositionText : public testing::TestWithParam<TextRow> {};

TEST_P(ExpositionText, HoldsTheSeriesOfItsCard) {
    const TextRow& row = GetParam();
    scriptCard(row.cardName.value_or(""));
    // Has to follow scriptCard, which sets ok to true itself.
    fake::script().cards[0].ok = row.cardName.has_value();
    const std::string text = scrapeText();
    for (const std::string& line : row.present) {
        EXPECT_TRUE(has(text, line + "\n")) << line << "\nin\n" << text;
    }
    for (const std::string& part : row.absent) {
        EXPECT_FALSE(has(text, part)) << part << "\nin\n" << text;
    }
}

const std::string kLine20Labels = R"({card="0",line="20",pin="C4"})";
const std::string kLine19Labels = R"({card="0",line="19",pin="C3"})";

// A raw string keeps its backslashes, so the escaping row expects the two characters \n in the
// label where the card's name has a real newline. In the last row the lone byte E4 is not valid
// UTF-8 and is replaced by EF BF BD, the encoding of U+FFFD. A card that is down must lack even
// the HELP lines of the line series.
INSTANTIATE_TEST_SUITE_P(
    Metrics, ExpositionText,
    testing::Values(
        TextRow{"CardThatAnswers",
                "Brenlow test card",
                {"# TYPE brenlow_up gauge", R"(brenlow_up{card="0"} 1)",
                 R"(brenlow_card_info{card="0",name="Brenlow test card",identification="0C60"} 1)",
                 "brenlow_line_frequency_hertz" + kLine20Labels + " 100000",
                 "brenlow_line_duty_cycle_ratio" + kLine20Labels + " 0.25",
                 "brenlow_line_low_duration_seconds" + kLine20Labels + " 0.005",
                 "brenlow_line_high_duration_seconds" + kLine20Labels + " 0.002496",
                 "# TYPE brenlow_read_errors_total counter",
                 R"(brenlow_read_errors_total{card="0"} 0)"},
                {}},
        // Never a 0 that reads as a real frequency or duty cycle.
        TextRow{"LineWithoutSignalHasNoFrequencyNorDuty",
                "Brenlow test card",
                {"brenlow_line_low_duration_seconds" + kLine19Labels + " 0",
                 "brenlow_line_high_duration_seconds" + kLine19Labels + " 0"},
                {"brenlow_line_frequency_hertz" + kLine19Labels,
                 "brenlow_line_duty_cycle_ratio" + kLine19Labels}},
        TextRow{"CardThatCannotBeQueriedIsDownWithoutLines",
                std::nullopt,
                {R"(brenlow_up{card="0"} 0)", "# TYPE brenlow_scrape_duration_seconds gauge"},
                {"brenlow_card_info", "brenlow_line_", "# HELP brenlow_line"}},
        TextRow{"NameWithQuoteBackslashAndNewlineIsEscaped",
                "A \"B\" C:\\D\nE",
                {R"(brenlow_card_info{card="0",name="A \"B\" C:\\D\nE",identification="0C60"} 1)"},
                {}},
        TextRow{
            "NameThatIsNoUtf8IsMadeValid",
            "Karte \xe4 1",
            {"brenlow_card_info{card=\"0\",name=\"Karte \xef\xbf\xbd 1\",identification=\"0C60\"} "
             "1"},
            {}}),
    rowName<TextRow>);

// Pins the driver calls of one scrape, both their number and their order.
TEST(ExpositionText, ReadsQueryThenTheLinesInOrder) {
    scriptCard();
    scrapeText();
    const auto& calls = fake::calls();
    // One query and five reads for each of the 24 lines, 121 calls. It is an ASSERT because the
    // index used below would be out of bounds in a shorter list.
    ASSERT_EQ(calls.size(), 1u + 24u * 5u);
    EXPECT_EQ(calls.front().fn, fake::Fn::QueryCardInfo);
    EXPECT_EQ(calls[1 + 20 * 5 + 2].offset, kLine20 + 0x1C);
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0].ok = false;
    scrapeText();
    // A card that cannot be queried is not read.
    EXPECT_EQ(fake::calls().size(), 1u);
}

// One value of the scraper's timeout header and the wait it must lead to.
struct TimeoutRow {
    std::string name;
    // Null stands for a request without the header, which is a case apart from an empty value.
    const char* header;
    std::chrono::milliseconds expected;
};

void PrintTo(const TimeoutRow& row, std::ostream* os) {
    *os << row.name;
}

class ScrapeTimeoutHeader : public testing::TestWithParam<TimeoutRow> {};

// The 7 s passed here is the fallback, so a row that expects 7 s is one whose header is missing or
// not usable.
TEST_P(ScrapeTimeoutHeader, BoundsTheWait) {
    EXPECT_EQ(brenlow::server::scrapeTimeout(GetParam().header, 7s), GetParam().expected);
}

// A finite number is held between 1 ms and 600 s: "0" and "-3" give 1 ms, "1e300" gives 600 s.
// Text that is not a number to its end, such as "5s", is not cut down to its digits but gives the
// fallback, and so does "inf".
INSTANTIATE_TEST_SUITE_P(
    Metrics, ScrapeTimeoutHeader,
    testing::Values(TimeoutRow{"Missing", nullptr, 7s}, TimeoutRow{"WholeSeconds", "10", 10s},
                    TimeoutRow{"Fraction", "0.25", 250ms}, TimeoutRow{"Empty", "", 7s},
                    TimeoutRow{"NotANumber", "soon", 7s}, TimeoutRow{"TrailingText", "5s", 7s},
                    TimeoutRow{"Zero", "0", 1ms}, TimeoutRow{"Negative", "-3", 1ms},
                    TimeoutRow{"Huge", "1e300", 600s}, TimeoutRow{"Infinite", "inf", 7s}),
    rowName<TimeoutRow>);

// One request on a connection of its own. receiveAll ends when the server closes or when its own
// wait runs out, so a request that asks for "Connection: close" spares the test that wait.
std::string get(uint16_t port, const std::string& request) {
    LoopbackClient client(port);
    client.send(request);
    return client.receiveAll();
}

// Each extra header must bring its own "\r\n", because the one added last is the blank line that
// ends the headers.
std::string scrapeRequest(std::string_view extraHeaders = {}) {
    return "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           std::string(extraHeaders) + "\r\n";
}

// A SCPI port and the metrics on one loop and card, as brenlow serve runs
// them: the loop on a thread of its own, the HTTP side on the library's.
class MetricsFixture {
public:
    explicit MetricsFixture(MetricsLimits limits = {}, const std::vector<int32_t>& cards = {0})
        : instrument(0, false, brenlow::kVersion,
                     [this](const std::string& line) {
                         // Lines can be logged from the loop's thread and from the HTTP library's,
                         // while the test reads the log from a third.
                         std::lock_guard lock(logMutex);
                         log.push_back(line);
                     })
        , scpi(io, commands, instrument, {})
        , scraper(io, cards, brenlow::kVersion)
        , metrics([this](auto deadline) { return scraper.scrape(deadline); }, instrument, limits)
        , guard(asio::make_work_guard(io)) {
        const auto loopback = asio::ip::make_address("127.0.0.1");
        // Port 0 lets the system choose a free port, and listen returns the one bound, so tests
        // running side by side do not collide.
        scpiPort = scpi.listen({loopback, 0}).port();
        metricsPort = metrics.listen({loopback, 0}).port();
        // Comes last, when both ports are bound and stored. The work guard keeps run from
        // returning while the loop has nothing to do.
        loop = std::thread([this] { io.run(); });
    }
    // The SCPI server and the scraper are shut down on the loop's thread, where they work.
    // Dropping the guard then lets run return; without that the join would wait forever. A handler
    // that still blocks the loop holds up this destructor too, so a test that keeps the loop busy
    // must release it first.
    ~MetricsFixture() {
        asio::post(io, [this] {
            scpi.stop();
            scraper.close();
            guard.reset();
        });
        loop.join();
        metrics.stop();
    }

    // Runs f on the loop's thread, where the card is reached.
    template <typename F> auto onLoop(F f) {
        // Blocks until f has run, and an exception from f is rethrown here by get. Tests change
        // the fake's script this way while a fixture is running, so that the change cannot overlap
        // a card read on the loop. Called on the loop's own thread it would wait for itself.
        std::packaged_task<decltype(f())()> task(f);
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    bool logHas(std::string_view text) {
        std::lock_guard lock(logMutex);
        return std::any_of(log.begin(), log.end(),
                           [text](const std::string& line) { return has(line, text); });
    }

    // Both ports answer: a scrape with the card up, and a SCPI query.
    void expectServing() {
        const std::string scraped = get(metricsPort, scrapeRequest());
        EXPECT_TRUE(scraped.starts_with("HTTP/1.1 200 OK\r\n")) << scraped;
        EXPECT_TRUE(has(scraped, "\nbrenlow_line_frequency_hertz" + kLine20Labels + " 100000\n"));
        LoopbackClient scpiClient(scpiPort);
        scpiClient.send("MEAS:FREQ? (@20)\n");
        EXPECT_EQ(scpiClient.receiveLine(), "+1.00000E+05\n");
    }

    uint16_t scpiPort = 0;
    uint16_t metricsPort = 0;
    // Public so that a test can post a handler that holds the loop.
    asio::io_context io;

private:
    // Members are built in this order and destroyed in reverse, so the order matters: the log and
    // its mutex come before the instrument whose callback writes to them, and the scraper before
    // the metrics whose handler calls it.
    std::mutex logMutex;
    std::vector<std::string> log;
    const brenlow::server::CommandTree commands = brenlow::server::cardCommandTree();
    Instrument instrument;
    ScpiServer scpi;
    CardScraper scraper;
    MetricsServer metrics;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::thread loop;
};

// A raw request, sent byte for byte, and the answer it must get.
struct RequestRow {
    std::string name;
    std::string request;
    std::string statusLine;
    // A header or body part the answer holds.
    std::string holds;
};

void PrintTo(const RequestRow& row, std::ostream* os) {
    *os << row.name;
}

class BadRequest : public testing::TestWithParam<RequestRow> {
protected:
    void SetUp() override { scriptCard(); }
};

// Each row gets a server of its own, so a request that upset one could not change the outcome of
// the next row.
TEST_P(BadRequest, IsRefusedAndBothPortsKeepServing) {
    const RequestRow& row = GetParam();
    MetricsFixture fixture;
    const std::string answer = get(fixture.metricsPort, row.request);
    EXPECT_TRUE(answer.starts_with(row.statusLine + "\r\n")) << answer;
    // An empty part is found in any text, so a row that gives none checks the status line alone.
    EXPECT_TRUE(has(answer, row.holds)) << answer;
    // A refusal must not carry the metrics along.
    EXPECT_FALSE(has(answer, "brenlow_up"));
    fixture.expectServing();
}

// One header line of over 64 KiB, ended by its own "\r\n" as scrapeRequest requires.
const std::string kHugeHeader = "X-Filler: " + std::string(64 * 1024, 'x') + "\r\n";

// The path must match exactly, so a slash after /metrics already makes it another path. An unknown
// HTTP version is still answered in HTTP/1.1.
INSTANTIATE_TEST_SUITE_P(
    Metrics, BadRequest,
    testing::Values(
        RequestRow{"OtherPath", "GET /other HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found",
                   "metrics are at /metrics"},
        RequestRow{"MetricsWithSlash", "GET /metrics/ HTTP/1.1\r\nHost: h\r\n\r\n",
                   "HTTP/1.1 404 Not Found", ""},
        RequestRow{"Post", "POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc",
                   "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n"},
        RequestRow{"Delete", "DELETE /metrics HTTP/1.1\r\nHost: h\r\n\r\n",
                   "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n"},
        RequestRow{"OversizedHeaders", scrapeRequest(kHugeHeader),
                   "HTTP/1.1 431 Request Header Fields Too Large", ""},
        RequestRow{"OversizedPath",
                   "GET /" + std::string(64 * 1024, 'm') + " HTTP/1.1\r\nHost: h\r\n\r\n",
                   "HTTP/1.1 414 URI Too Long", ""},
        RequestRow{"UnknownHttpVersion", "GET /metrics HTTP/2.0\r\nHost: h\r\n\r\n",
                   "HTTP/1.1 505 HTTP Version Not Supported", ""},
        RequestRow{"Http11WithoutHost", "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n",
                   "HTTP/1.1 400 Bad Request", "needs a Host header"}),
    rowName<RequestRow>);

class MetricsBounds : public testing::Test {
protected:
    // Runs before the test's body, so the script is complete before a fixture starts its loop
    // thread.
    void SetUp() override { scriptCard(); }
};

TEST_F(MetricsBounds, HeadAnswersWithoutABody) {
    MetricsFixture fixture;
    const std::string answer =
        get(fixture.metricsPort, "HEAD /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(has(answer, "Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
    // The blank line that closes the headers is the last thing received, so no body followed.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;
}

// HTTP/1.0 has no Host; only HTTP/1.1 requires one.
TEST_F(MetricsBounds, Http10WithoutHostIsServed) {
    MetricsFixture fixture;
    const std::string answer = get(fixture.metricsPort, "GET /metrics HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(has(answer, "\nbrenlow_line_frequency_hertz" + kLine20Labels + " 100000\n"));
}

TEST_F(MetricsBounds, SlowClientIsClosedWhileOthersAreServed) {
    MetricsLimits limits;
    limits.timeout = 1s;
    MetricsFixture fixture(limits);
    LoopbackClient slow(fixture.metricsPort);
    ASSERT_TRUE(slow.send("GET /metr"));
    fixture.expectServing();
    // Closed by the server, with nothing answered to the half request.
    EXPECT_EQ(slow.receiveAll(5), "");
    // Tells a close by the server from a wait that merely ran out, since both leave the received
    // text empty.
    EXPECT_TRUE(slow.closed);
    fixture.expectServing();
}

// A connection over the limit waits, unanswered, until one of those held
// goes.
TEST_F(MetricsBounds, ConnectionsOverTheLimitWait) {
    MetricsLimits limits;
    limits.maxConnections = 2;
    // The two half-sent requests below take both places and keep them as long as the default
    // timeout lets them, which has to be longer than the third client's wait.
    MetricsFixture fixture(limits);
    auto first = std::make_unique<LoopbackClient>(fixture.metricsPort);
    LoopbackClient second(fixture.metricsPort);
    ASSERT_TRUE(first->send("GET /metr"));
    ASSERT_TRUE(second.send("GET /metr"));
    LoopbackClient third(fixture.metricsPort);
    // Connecting and sending succeed even without a free place, because the system completes the
    // handshake and buffers the bytes before the server accepts.
    ASSERT_TRUE(third.send(scrapeRequest()));
    EXPECT_EQ(third.receiveAll(), "");
    // Still open: the client is kept waiting, not turned away.
    EXPECT_FALSE(third.closed);
    LoopbackClient scpiClient(fixture.scpiPort);
    scpiClient.send("*OPC?\n");
    EXPECT_EQ(scpiClient.receiveLine(), "1\n");

    // Frees a place. The third client does not send again; the request it sent earlier is answered
    // now.
    first.reset();
    EXPECT_TRUE(third.receiveAll().starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(MetricsBounds, CardNotReachedWithinTheScrapersTimeoutIsAReadError) {
    MetricsFixture fixture;
    // The loop is held busy, as by a long card call.
    std::promise<void> release;
    // share makes the future, and with it the handler, copyable. Until the promise is set nothing
    // else runs on the loop, the card reads included.
    asio::post(fixture.io, [held = release.get_future().share()] { held.wait(); });
    const std::string answer =
        get(fixture.metricsPort, scrapeRequest("X-Prometheus-Scrape-Timeout-Seconds: 0.2\r\n"));
    // Must come before the next scrape, which needs the loop, and before the fixture's destructor,
    // which joins it.
    release.set_value();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << answer;
    EXPECT_TRUE(fixture.logHas("metrics: the card was not reached within 200 ms (503)"));
    const std::string next = get(fixture.metricsPort, scrapeRequest());
    // The count is the timed-out scrape's: this scrape reads the card and adds none.
    EXPECT_TRUE(has(next, "\nbrenlow_read_errors_total{card=\"0\"} 1\n")) << next;
    EXPECT_TRUE(has(next, "\nbrenlow_up{card=\"0\"} 1\n"));
}

TEST_F(MetricsBounds, CardThatStopsAnsweringCountsOneErrorPerScrape) {
    MetricsFixture fixture;
    fixture.onLoop([] { fake::script().cards[0].ok = false; });
    get(fixture.metricsPort, scrapeRequest());
    // The first scrape's answer is dropped, as it only adds its error. A count of 2 here shows
    // that a scrape already includes its own failure in what it reports.
    const std::string answer = get(fixture.metricsPort, scrapeRequest());
    EXPECT_TRUE(has(answer, "\nbrenlow_up{card=\"0\"} 0\n")) << answer;
    EXPECT_TRUE(has(answer, "\nbrenlow_read_errors_total{card=\"0\"} 2\n")) << answer;
    fixture.onLoop([] { fake::script().cards[0].ok = true; });
    fixture.expectServing();
}

// The signal gauge of line 20 goes to 0 when its output stops, and its
// frequency and duty cycle series go, while its pulse durations stay.
TEST_F(MetricsBounds, SignalGaugeFlipsWhenTheOutputStops) {
    MetricsFixture fixture;
    const std::string running = get(fixture.metricsPort, scrapeRequest());
    EXPECT_TRUE(has(running, "\nbrenlow_line_signal" + kLine20Labels + " 1\n")) << running;
    fixture.onLoop([] {
        // Only these three registers go to 0. Those at 0x20 and 0x24 keep their values, so the low
        // duration is still 625 counts, 0.005 s.
        for (const uint32_t offset : {0x1Cu, 0x30u, 0x34u}) {
            fake::script().reads[kLine20 + offset] = 0;
        }
    });
    const std::string stopped = get(fixture.metricsPort, scrapeRequest());
    EXPECT_TRUE(has(stopped, "\nbrenlow_line_signal" + kLine20Labels + " 0\n")) << stopped;
    EXPECT_FALSE(has(stopped, "brenlow_line_frequency_hertz" + kLine20Labels));
    EXPECT_FALSE(has(stopped, "brenlow_line_duty_cycle_ratio" + kLine20Labels));
    EXPECT_TRUE(has(stopped, "\nbrenlow_line_low_duration_seconds" + kLine20Labels + " 0.005\n"));
}

// Two cards through one server: both read in one scrape, a card that stops
// answering is down on its own, and a loop that is not reached in time is
// a read error of both.
TEST_F(MetricsBounds, TwoCardsThroughOneServer) {
    // Adds to the card scripted by SetUp, and is done before the fixture's threads exist.
    fake::script().numCards = 2;
    fake::script().cards[1] = {true, 0x0C61, "Second card", std::nullopt, 0};
    MetricsFixture fixture({}, {0, 1});
    const std::string both = get(fixture.metricsPort, scrapeRequest());
    for (const char* card : {"0", "1"}) {
        SCOPED_TRACE(card);
        EXPECT_TRUE(has(both, "\nbrenlow_up{card=\"" + std::string(card) + "\"} 1\n")) << both;
        // Card 1 shows the same frequency because the fake's reads are keyed by offset alone, not
        // by card.
        EXPECT_TRUE(has(both, "\nbrenlow_line_frequency_hertz{card=\"" + std::string(card) +
                                  "\",line=\"20\",pin=\"C4\"} 100000\n"));
    }

    fixture.onLoop([] { fake::script().cards[1].ok = false; });
    const std::string oneDown = get(fixture.metricsPort, scrapeRequest());
    // Matched as one piece of text, which also pins that the samples of a metric stand together,
    // in the order of the cards.
    EXPECT_TRUE(has(oneDown, "\nbrenlow_up{card=\"0\"} 1\nbrenlow_up{card=\"1\"} 0\n")) << oneDown;
    EXPECT_FALSE(has(oneDown, "card=\"1\",line="));
    EXPECT_TRUE(has(oneDown, "\nbrenlow_read_errors_total{card=\"0\"} 0\n"
                             "brenlow_read_errors_total{card=\"1\"} 1\n"));

    std::promise<void> release;
    asio::post(fixture.io, [held = release.get_future().share()] { held.wait(); });
    const std::string late =
        get(fixture.metricsPort, scrapeRequest("X-Prometheus-Scrape-Timeout-Seconds: 0.1\r\n"));
    release.set_value();
    EXPECT_TRUE(late.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << late;
    const std::string after = get(fixture.metricsPort, scrapeRequest());
    // Card 0 has the one error of the late scrape. Card 1 has three: the scrape that found it
    // down, the late one, and this one, as it is still down.
    EXPECT_TRUE(has(after, "\nbrenlow_read_errors_total{card=\"0\"} 1\n"
                           "brenlow_read_errors_total{card=\"1\"} 3\n"))
        << after;
}

} // namespace
