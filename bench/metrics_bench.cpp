// brenlow serve --metrics over loopback, for 1, 2 and 4 cards in one
// exporter, each figure beside its floor in the same run:
//  - a scrape (a new connection, GET /metrics, the whole answer read until
//    the server closes), against a bare loopback server that makes one sweep
//    of the cards' 24 lines with their texts and answers the real scrape's
//    bytes the same way;
//  - without sockets: the scrape's reading and text against the sweep with
//    texts, to show where a scrape's time over its floor goes;
//  - the process's resident memory before and after 10^4 scrapes;
//  - the same over TLS, on a new connection each (its handshake included) and
//    on one kept open as Prometheus keeps it, against a GnuTLS server that
//    sweeps the lines with their texts and answers the real scrape's bytes
//    the same way; once more behind basic authentication; and memory over
//    10^4 TLS scrapes.
// Every plain scrape and floor loop is also counted under callgrind
// (CountedLoop), one dump per run named "<case>/<cards>/<iterations>":
// bench/metrics_instructions.sh reports the instructions beside the wall
// times. The server runs in this process, its loop and the HTTP side on
// threads of their own, on the simulated driver with four cards private to
// the process.
#include "card/CardRegisters.h"
#include "card/LineCounts.h"
#include "card/ReadingTexts.h"
#include "server/CardMetrics.h"
#include "server/CardScraper.h"
#include "server/MetricsServer.h"

#include "bench/CountedLoop.h"
#include "bench/LoopbackSocket.h"
#include "bench/ResidentMemory.h"
#include "bench/RunBenchmarks.h"
#include "bench/TlsLoopback.h"

#include <asio/executor_work_guard.hpp>
#include <benchmark/benchmark.h>
#include <crypt.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using brenlow::server::CardScraper;
using brenlow::server::Instrument;
using brenlow::server::MetricsServer;

const std::string kRequest =
    "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

std::vector<int32_t> firstCards(int64_t count) {
    std::vector<int32_t> cards(static_cast<std::size_t>(count));
    std::iota(cards.begin(), cards.end(), 0);
    return cards;
}

std::string caseName(const char* name, const benchmark::State& state) {
    return std::string(name) + "/" + std::to_string(state.range(0)) + "/" +
           std::to_string(state.max_iterations);
}

// One scrape as a client makes it: the whole answer.
std::string scrape(uint16_t port) {
    const int fd = connectTo(port);
    sendAll(fd, kRequest);
    std::string answer;
    char buffer[16384];
    for (ssize_t got = 0; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

// The metrics of the first `cards` cards on 127.0.0.1 and a port the system
// chose, as brenlow serve runs them.
class BenchMetrics {
public:
    explicit BenchMetrics(int64_t cards, brenlow::server::WebSettings web = {})
        : instrument(0, false, "bench", [](const std::string&) {})
        , scraper(io, firstCards(cards), "bench")
        , metrics([this](auto deadline) { return scraper.scrape(deadline); }, instrument, {},
                  std::move(web))
        , guard(asio::make_work_guard(io)) {
        port = metrics.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~BenchMetrics() {
        scraper.close();
        guard.reset();
        loop.join();
        metrics.stop();
    }

    uint16_t port = 0;

private:
    asio::io_context io;
    Instrument instrument;
    CardScraper scraper;
    MetricsServer metrics;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::thread loop;
};

BenchMetrics& server(int64_t cards) {
    static std::map<int64_t, std::unique_ptr<BenchMetrics>> servers;
    auto& instance = servers[cards];
    if (!instance) {
        instance = std::make_unique<BenchMetrics>(cards);
    }
    return *instance;
}

void sweepWithTexts(int64_t cards) {
    for (int32_t card = 0; card < cards; ++card) {
        for (int line = 0; line < brenlow::kLineCount; ++line) {
            benchmark::DoNotOptimize(
                brenlow::lineReadingTexts(brenlow::readLineCounts(card, line), "."));
        }
    }
}

void BM_Scrape(benchmark::State& state) {
    const uint16_t port = server(state.range(0)).port;
    std::size_t bytes = 0;
    const CountedLoop counted(caseName("scrape", state));
    for (auto _ : state) {
        bytes += scrape(port).size();
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Scrape)->ArgName("cards")->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// A floor's server: each connection accepted in turn on a thread of its own
// and handed to serve(fd), until serve returns false. The connection the
// destructor opens and closes at once, with no request and no handshake, is
// the one that ends it.
template <class Serve> class FloorServer {
public:
    explicit FloorServer(Serve serveConnection)
        : serve(std::move(serveConnection))
        , loop([this] {
            for (;;) {
                const int fd = ::accept(listener.fd, nullptr, nullptr);
                if (fd < 0 || !serve(fd)) {
                    return;
                }
            }
        }) {}
    ~FloorServer() {
        ::close(connectTo(port()));
        loop.join();
    }
    FloorServer(const FloorServer&) = delete;
    FloorServer& operator=(const FloorServer&) = delete;

    uint16_t port() const { return listener.port; }

private:
    const LoopbackListener listener;
    Serve serve;
    std::thread loop;
};

// The floor: a loopback server that reads the request, sweeps the cards'
// lines with their texts and answers the real scrape's bytes, closing after
// each.
void BM_ScrapeFloor(benchmark::State& state) {
    const int64_t cards = state.range(0);
    const std::string answer = scrape(server(cards).port);
    const FloorServer floor([&](int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        if (request.empty()) {
            ::close(fd);
            return false;
        }
        sweepWithTexts(cards);
        sendAll(fd, answer);
        ::close(fd);
        return true;
    });
    std::size_t bytes = 0;
    {
        const CountedLoop counted(caseName("scrape_floor", state));
        for (auto _ : state) {
            bytes += scrape(floor.port()).size();
        }
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrapeFloor)->ArgName("cards")->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// A scrape's reading and text, as the scraper makes them, without sockets
// or threads.
void BM_ScrapeText(benchmark::State& state) {
    const std::vector<int32_t> cards = firstCards(state.range(0));
    std::vector<brenlow::server::CardLabels> labels(cards.begin(), cards.end());
    brenlow::server::ProcessFigures process;
    const CountedLoop counted(caseName("scrape_text", state));
    for (auto _ : state) {
        std::vector<brenlow::server::CardScrape> reads;
        for (const int32_t card : cards) {
            reads.push_back(brenlow::server::readCardScrape(card));
        }
        std::vector<brenlow::server::CardReport> reports;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            reports.push_back({.labels = &labels[i], .scrape = &reads[i], .readErrors = 0});
        }
        benchmark::DoNotOptimize(brenlow::server::scrapeText(reports, 0, process.read(), "bench"));
    }
}
BENCHMARK(BM_ScrapeText)->ArgName("cards")->Arg(1)->Arg(2)->Arg(4);

// The process's figures alone: system calls mostly, which callgrind does
// not count.
void BM_ProcessStats(benchmark::State& state) {
    brenlow::server::ProcessFigures process;
    for (auto _ : state) {
        benchmark::DoNotOptimize(process.read());
    }
}
BENCHMARK(BM_ProcessStats);

void BM_SweepWithTexts(benchmark::State& state) {
    const CountedLoop counted(caseName("sweep_with_texts", state));
    for (auto _ : state) {
        sweepWithTexts(state.range(0));
    }
}
BENCHMARK(BM_SweepWithTexts)->ArgName("cards")->Arg(1)->Arg(2)->Arg(4);

// Resident memory before and after range(1) scrapes of range(0) cards, one
// after another.
void BM_ScrapesMemory(benchmark::State& state) {
    const uint16_t port = server(state.range(0)).port;
    const long scrapes = state.range(1);
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        before = residentKib();
        for (long done = 0; done < scrapes; ++done) {
            benchmark::DoNotOptimize(scrape(port));
        }
        after = residentKib();
    }
    state.counters["scrapes"] = static_cast<double>(scrapes);
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_after_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_ScrapesMemory)
    ->ArgNames({"cards", "scrapes"})
    ->Args({1, 100})
    ->Args({1, 10000})
    ->Args({4, 100})
    ->Args({4, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- over TLS -----------------------------------------------------------------

// "prometheus:s3cret", and the password's hash at bcrypt's cost 10, as a
// bench would have it.
const std::string kAuthorization = "Authorization: Basic cHJvbWV0aGV1czpzM2NyZXQ=\r\n";

std::string s3cretHash() {
    auto data = std::make_unique<crypt_data>();
    const char* setting =
        crypt_gensalt_rn("$2b$", 10, nullptr, 0, data->setting, sizeof data->setting);
    const char* hash =
        setting != nullptr ? crypt_rn("s3cret", setting, data.get(), sizeof *data) : nullptr;
    if (hash == nullptr) {
        std::abort();
    }
    return hash;
}

brenlow::server::WebSettings tlsSettings(bool withUsers) {
    brenlow::server::WebSettings web;
    const TlsFiles& files = tlsFiles();
    web.tls = brenlow::server::WebSettings::Tls{files.certificatePem, files.keyPem,
                                                "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2"};
    if (withUsers) {
        web.users = {{"prometheus", s3cretHash()}};
    }
    return web;
}

BenchMetrics& tlsServer() {
    static BenchMetrics instance(1, tlsSettings(false));
    return instance;
}

BenchMetrics& authenticatedServer() {
    static BenchMetrics instance(1, tlsSettings(true));
    return instance;
}

std::string tlsRequest(bool kept, bool authenticated) {
    return "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(kept ? "" : "Connection: close\r\n") +
           (authenticated ? kAuthorization : std::string()) + "\r\n";
}

// Scrapes as a client makes them over TLS: range(0) 0 a new connection
// and handshake for each, 1 one connection kept for all. Counted under
// callgrind as "<name>/<kept>/<iterations>", every thread of the process.
void scrapeOverTls(benchmark::State& state, const char* name, uint16_t port, bool authenticated) {
    const bool kept = state.range(0) == 1;
    const std::string request = tlsRequest(kept, authenticated);
    std::unique_ptr<TlsSession> session;
    std::size_t bytes = 0;
    // A kept connection is made, and answered once (a password's bcrypt
    // paid), before the loop, as a scraper's connection is after its first
    // scrape.
    if (kept) {
        session = std::make_unique<TlsSession>(connectTo(port), TlsSession::Side::Client);
        session->send(request);
        session->receiveMessage();
    }
    const CountedLoop counted(std::string(name) + "/" + std::to_string(state.range(0)) + "/" +
                              std::to_string(state.max_iterations));
    for (auto _ : state) {
        if (!session) {
            session = std::make_unique<TlsSession>(connectTo(port), TlsSession::Side::Client);
        }
        session->send(request);
        const std::string answer = session->receiveMessage();
        if (answer.empty()) {
            state.SkipWithError("no answer");
            break;
        }
        bytes += answer.size();
        if (!kept) {
            session.reset();
        }
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_ScrapeTls(benchmark::State& state) {
    scrapeOverTls(state, "tls_scrape", tlsServer().port, false);
}
BENCHMARK(BM_ScrapeTls)->ArgName("kept")->Arg(0)->Arg(1)->UseRealTime();

// The floor: a GnuTLS server that reads each request, sweeps the 24 lines
// with their texts and answers the real scrape's bytes, on each connection
// until the client leaves.
void BM_ScrapeTlsFloor(benchmark::State& state) {
    const bool kept = state.range(0) == 1;
    std::string answer;
    {
        TlsSession client(connectTo(tlsServer().port), TlsSession::Side::Client);
        client.send(tlsRequest(kept, false));
        answer = client.receiveMessage();
    }
    const FloorServer floor([&](int fd) {
        TlsSession session(fd, TlsSession::Side::Server);
        if (!session.ready()) {
            return false;
        }
        for (;;) {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const std::size_t got = session.receive(buffer, sizeof buffer);
                if (got == 0) {
                    break;
                }
                request.append(buffer, got);
            }
            if (request.find("\r\n\r\n") == std::string::npos) {
                return true;
            }
            sweepWithTexts(1);
            session.send(answer);
        }
    });
    scrapeOverTls(state, "tls_floor", floor.port(), false);
}
BENCHMARK(BM_ScrapeTlsFloor)->ArgName("kept")->Arg(0)->Arg(1)->UseRealTime();

// As deployed with a password: its bcrypt is paid on the first scrape
// only, the scrapes after it checked by a keyed digest.
void BM_ScrapeTlsAuthenticated(benchmark::State& state) {
    scrapeOverTls(state, "tls_authenticated", authenticatedServer().port, true);
}
BENCHMARK(BM_ScrapeTlsAuthenticated)->ArgName("kept")->Arg(1)->UseRealTime();

// Resident memory before and after range(0) TLS scrapes on one kept
// connection, behind basic authentication.
void BM_ScrapesMemoryTls(benchmark::State& state) {
    const long scrapes = state.range(0);
    const std::string request = tlsRequest(true, true);
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        TlsSession session(connectTo(authenticatedServer().port), TlsSession::Side::Client);
        before = residentKib();
        for (long done = 0; done < scrapes; ++done) {
            session.send(request);
            benchmark::DoNotOptimize(session.receiveMessage());
        }
        after = residentKib();
    }
    state.counters["scrapes"] = static_cast<double>(scrapes);
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_after_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_ScrapesMemoryTls)
    ->ArgName("scrapes")
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    setenv("KESTLY_SIM_CARDS", "4", 1);
    return runBenchmarks(argc, argv);
}
