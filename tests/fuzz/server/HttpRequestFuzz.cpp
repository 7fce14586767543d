// Any bytes as a client sends them to the metrics port: one metrics server
// on 127.0.0.1, started once per process with one basic-authentication user
// and the scripted fake card, takes each input on a connection of its own,
// half-closed once the input is sent. The answer is nothing or begins with
// an HTTP/1 status line; the connection ends within the request deadline;
// nothing is served but to the user's right password; a plain GET or HEAD
// of /metrics is answered 200 with the exposition's type when it carries
// that password (503 when its own scrape timeout is too short to reach the
// card) and 401 asking for it when it carries another or none; every log
// line is one line without control characters; and a good scrape after each
// input is still served, so no input stops the server or keeps a slot of
// its address.
#include "server/CardScraper.h"
#include "server/ExpositionText.h"
#include "server/MetricsServer.h"
#include "server/WebConfig.h"

#include "fake/FakeKestly.h"
#include "fuzz/FuzzCheck.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace {

using brenlow::fuzz::check;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// "s3cret" at bcrypt's lowest cost, so that a wrong password costs little.
constexpr std::string_view kWebConfig =
    "basic_auth_users:\n  prometheus: "
    "$2b$04$fNH7qeBazoMRPPWoQxYaOeGM.WWKX9R8UNJli4RuylkRY9UjlRDa.\n";
constexpr std::string_view kCredentials = "prometheus:s3cret";
constexpr std::string_view kCredentialsInBase64 = "cHJvbWV0aGV1czpzM2NyZXQ=";
constexpr std::string_view kGoodScrape = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Authorization: Basic cHJvbWV0aGV1czpzM2NyZXQ=\r\n"
                                         "Connection: close\r\n\r\n";
// Short, so that an input that never finishes its request costs little;
// the limits otherwise as brenlow serve has them.
constexpr auto kRequestDeadline = 300ms;
// How long after the input an answer may take to end: the deadline and
// room for a loaded machine.
constexpr auto kAnswerWait = kRequestDeadline + 2700ms;

brenlow::server::WebSettings webSettings() {
    const auto parsed = brenlow::server::parseWebConfig(kWebConfig);
    check(std::holds_alternative<brenlow::server::WebConfigFile>(parsed),
          "the target's own web configuration is accepted");
    brenlow::server::WebSettings web;
    web.users = std::get<brenlow::server::WebConfigFile>(parsed).users;
    return web;
}

brenlow::server::MetricsLimits limits() {
    brenlow::server::MetricsLimits bounds;
    // The input's connection and the good scrape after it: one slot more
    // and a slot kept by a closed connection would go unnoticed.
    bounds.maxConnectionsPerAddress = 2;
    bounds.requestDeadline = kRequestDeadline;
    bounds.timeout = 2s;
    bounds.defaultScrapeTimeout = 2s;
    return bounds;
}

// The server and the loop where its scrapes reach the card, as brenlow
// serve runs them; stopped at the process's exit.
class Harness {
public:
    Harness()
        : instrument(0, false, "1.0.0",
                     [this](const std::string& line) {
                         if (std::any_of(line.begin(), line.end(), [](char c) {
                                 return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                             })) {
                             brokenLogLine = true;
                         }
                     })
        , scraper(io, {0}, "1.0.0")
        , metrics([this](auto deadline) { return scraper.scrape(deadline); }, instrument, limits(),
                  webSettings())
        , guard(asio::make_work_guard(io)) {
        fake::Reset();
        fake::script().numCards = 1;
        fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
        fake::script().reads[0x1500 + 0x1C] = 1250;
        port = metrics.listen({asio::ip::make_address("127.0.0.1"), 0}).port();
        loop = std::thread([this] { io.run(); });
    }
    ~Harness() {
        metrics.stop();
        asio::post(io, [this] {
            scraper.close();
            guard.reset();
        });
        loop.join();
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The fake keeps every call; the loop's thread forgets them now and then.
    void forgetCalls() {
        asio::post(io, [] {
            if (fake::calls().size() > 100000) {
                fake::calls().clear();
            }
        });
    }

    uint16_t port = 0;
    std::atomic<bool> brokenLogLine = false;

private:
    asio::io_context io;
    brenlow::server::Instrument instrument;
    brenlow::server::CardScraper scraper;
    brenlow::server::MetricsServer metrics;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::thread loop;
};

Harness& harness() {
    static Harness instance;
    return instance;
}

struct Exchange {
    std::string answer;
    // The server closed (or reset) the connection within the wait.
    bool closed = false;
};

// Sends bytes on a new connection, then half-closes it, and reads until the
// server closes it or wait runs out; a connection still open then is reset.
Exchange exchange(uint16_t port, std::string_view bytes, std::chrono::milliseconds wait) {
    Exchange result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    check(fd >= 0, "a client socket can be made");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // libFuzzer's timers interrupt calls; a connect goes on regardless.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        check(errno == EINPROGRESS || errno == EINTR, "the metrics port takes connections");
        pollfd writable{fd, POLLOUT, 0};
        while (::poll(&writable, 1, 1000) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        check((writable.revents & POLLOUT) != 0 && error == 0,
              "the metrics port takes connections");
    }
    bool sending = true;
    if (bytes.empty()) {
        ::shutdown(fd, SHUT_WR);
        sending = false;
    }
    const auto end = Clock::now() + wait;
    while (!result.closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= 0ms) {
            break;
        }
        pollfd ready{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        if (sending && (ready.revents & POLLOUT) != 0) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
            if (bytes.empty() || (sent < 0 && errno != EAGAIN && errno != EINTR)) {
                ::shutdown(fd, SHUT_WR);
                sending = false;
            }
        }
        if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[16384];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                result.answer.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                result.closed = true;
            }
        }
    }
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return result;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The status of an answer's first status line ("HTTP/1.1 200 OK\r\n").
std::optional<int> statusOf(std::string_view answer) {
    const std::size_t lineEnd = answer.find("\r\n");
    if (!answer.starts_with("HTTP/1.") || lineEnd == std::string_view::npos || lineEnd < 12 ||
        !isDigit(answer[7]) || answer[8] != ' ' || !isDigit(answer[9]) || !isDigit(answer[10]) ||
        !isDigit(answer[11]) || (lineEnd > 12 && answer[12] != ' ')) {
        return std::nullopt;
    }
    return (answer[9] - '0') * 100 + (answer[10] - '0') * 10 + (answer[11] - '0');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The first answer's header block, status line included.
std::string_view headOf(std::string_view answer) {
    return answer.substr(0, answer.find("\r\n\r\n"));
}

bool headHas(std::string_view answer, std::string_view line) {
    const std::string_view head = headOf(answer);
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;
         at = head.find("\r\n", at + 2)) {
        const std::string_view rest = head.substr(at + 2);
        if (sameWord(rest.substr(0, std::min(rest.find("\r\n"), rest.size())), line)) {
            return true;
        }
    }
    return false;
}

// Base 64 up to the first byte outside its alphabet, padding or not, as
// leniently as any decoder might read it.
std::string decodeBase64(std::string_view text) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) {
            break;
        }
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return decoded;
}

// What a request line or header field holds: visible ASCII, spaces and tabs.
bool isFieldText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

bool isToken(std::string_view text) {
    constexpr std::string_view kPunctuation = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') ||
               kPunctuation.find(c) != std::string_view::npos;
    });
}

// A request that any HTTP/1.1 server takes as GET or HEAD of /metrics and
// nothing else: the request line, header fields of plain text one a line,
// a Host where HTTP/1.1 needs one, and no body; its Authorization values.
struct PlainScrape {
    std::vector<std::string_view> authorizations;
    // The scraper's own timeout, which may be too short to reach the card.
    bool timeoutGiven = false;
};

std::optional<PlainScrape> plainScrape(std::string_view input) {
    const std::size_t headEnd = input.find("\r\n\r\n");
    if (headEnd == std::string_view::npos || headEnd + 4 != input.size() || input.size() > 2048) {
        return std::nullopt;
    }
    std::string_view head = input.substr(0, headEnd + 2);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    head.remove_prefix(lineEnd + 2);
    bool http11 = false;
    if (requestLine == "GET /metrics HTTP/1.1" || requestLine == "HEAD /metrics HTTP/1.1") {
        http11 = true;
    } else if (requestLine != "GET /metrics HTTP/1.0" && requestLine != "HEAD /metrics HTTP/1.0") {
        return std::nullopt;
    }
    PlainScrape scrape;
    int hosts = 0;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view field = head.substr(0, end);
        head.remove_prefix(end + 2);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon)) ||
            !isFieldText(field)) {
            return std::nullopt;
        }
        const std::string_view name = field.substr(0, colon);
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        if (sameWord(name, "Content-Length") || sameWord(name, "Transfer-Encoding") ||
            sameWord(name, "Expect") || sameWord(name, "Connection") || sameWord(name, "Upgrade")) {
            return std::nullopt;
        }
        hosts += sameWord(name, "Host") ? 1 : 0;
        scrape.timeoutGiven =
            scrape.timeoutGiven || sameWord(name, "X-Prometheus-Scrape-Timeout-Seconds");
        if (sameWord(name, "Authorization")) {
            scrape.authorizations.push_back(value);
        }
    }
    if (hosts > 1 || (http11 && hosts == 0)) {
        return std::nullopt;
    }
    return scrape;
}

// Whether any Authorization field of the input, read leniently, holds the
// user and the right password, nothing more: only then may anything be
// served.
bool carriesTheRightPassword(std::string_view input) {
    for (std::size_t at = 0; at < input.size(); ++at) {
        if (at != 0 && input[at - 1] != '\n') {
            continue;
        }
        const std::string_view field = input.substr(at, 14);
        if (!sameWord(field, "Authorization:")) {
            continue;
        }
        std::string_view value = input.substr(at + 14);
        const std::size_t basic = value.find_first_not_of(" \t");
        value.remove_prefix(std::min(basic, value.size()));
        if (!sameWord(value.substr(0, 5), "Basic")) {
            continue;
        }
        value.remove_prefix(5);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        if (decodeBase64(value) == kCredentials) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& server = harness();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Exchange sent = exchange(server.port, input, kAnswerWait);

    check(sent.closed, "the connection ends within the request deadline after the input");
    check(sent.answer.empty() || statusOf(sent.answer).has_value(),
          "an answer begins with an HTTP/1 status line");
    const std::optional<int> status = statusOf(sent.answer);
    const bool served = sent.answer.find("HTTP/1.1 200 ") != std::string::npos ||
                        sent.answer.find("HTTP/1.0 200 ") != std::string::npos ||
                        sent.answer.find("brenlow_") != std::string::npos ||
                        sent.answer.find("<h1>brenlow serve</h1>") != std::string::npos;
    check(!served || carriesTheRightPassword(input),
          "nothing is served without the user's right password");
    if (const auto scrape = plainScrape(input)) {
        const bool right = scrape->authorizations.size() == 1 &&
                           sameWord(scrape->authorizations[0].substr(0, 6), "Basic ") &&
                           scrape->authorizations[0].substr(6) == kCredentialsInBase64;
        if (right) {
            check(status == 200 || (scrape->timeoutGiven && status == 503),
                  "a plain scrape with the right password is answered 200 (or 503 when its "
                  "own timeout is too short)");
            check(status != 200 ||
                      headHas(sent.answer, std::string("Content-Type: ") +
                                               brenlow::server::kExpositionContentType),
                  "a scrape's answer has the exposition's content type");
        } else if (scrape->authorizations.size() <= 1 && !carriesTheRightPassword(input)) {
            check(status == 401, "a plain scrape without the right password is answered 401");
            check(headHas(sent.answer, "WWW-Authenticate: Basic realm=\"brenlow\""),
                  "a 401 asks for basic authentication");
        }
    }
    check(!server.brokenLogLine, "every log line is one line without control characters");

    // A connection the server has closed may hold its address's slot a
    // moment longer; one that it never gives back fails every retry.
    Exchange good;
    const auto patience = Clock::now() + 2s;
    for (good = exchange(server.port, kGoodScrape, kAnswerWait);
         good.answer.empty() && Clock::now() < patience;
         good = exchange(server.port, kGoodScrape, kAnswerWait)) {
        std::this_thread::sleep_for(5ms);
    }
    check(statusOf(good.answer) == 200 &&
              good.answer.find("\nbrenlow_up{card=\"0\"} 1\n") != std::string::npos,
          "a good scrape after the input is served");
    server.forgetCalls();
    return 0;
}
