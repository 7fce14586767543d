#include "server/Serve.h"

#include "card/CardList.h"
#include "core/TextFormat.h"
#include "core/Version.h"
#include "kestly.h"
#include "server/CardScraper.h"
#include "server/MetricsServer.h"
#include "server/ScpiServer.h"

#include <CLI/CLI.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

namespace brenlow::server {

namespace {

constexpr int kExitStopped = 0;
constexpr int kExitCannotListen = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoSuchCard = 3;

// Longer than any test session or working day needs, and far inside what a
// timer can hold.
constexpr double kLongestIdleSeconds = 7 * 24 * 3600;

constexpr const char* kOff = "off";

std::optional<asio::ip::tcp::endpoint> parseListen(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    const std::string port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [next, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc{} || next != port.data() + port.size() ||
        value > 65535) {
        return std::nullopt;
    }
    asio::error_code addressError;
    const asio::ip::address address = asio::ip::make_address(host, addressError);
    if (addressError) {
        return std::nullopt;
    }
    return asio::ip::tcp::endpoint(address, static_cast<unsigned short>(value));
}

// An address option's endpoint, or nothing for "off"; the message for a
// value that is neither.
struct AddressOption {
    std::optional<asio::ip::tcp::endpoint> endpoint;
    std::string error;
};

AddressOption addressOption(const std::string& name, const std::string& text,
                            unsigned short examplePort) {
    if (text == kOff) {
        return {};
    }
    const auto endpoint = parseListen(text);
    if (!endpoint) {
        const std::string port = std::to_string(examplePort);
        return {.endpoint = {},
                .error = "brenlow: " + name + ": '" + text +
                         "' is not a numeric address and port such as 127.0.0.1:" + port +
                         " or [::1]:" + port + ", nor off"};
    }
    return {.endpoint = endpoint, .error = {}};
}

} // namespace

void setupServe(CLI::App& app, ServeOptions& options) {
    CLI::App* serve = app.add_subcommand(
        "serve", "Serve the card as a SCPI instrument over TCP (raw socket, as PyVISA's "
                 "TCPIP::host::port::SOCKET resources reach it)");
    serve
        ->add_option("--listen", options.listen,
                     "SCPI port: numeric address and port (default 127.0.0.1:5025; IPv6 as "
                     "[::1]:5025; port 0: one the system chooses; off: no SCPI port)")
        ->type_name("ADDR:PORT");
    serve
        ->add_option("--metrics", options.metrics,
                     "Prometheus metrics over HTTP at /metrics on this address and port (such as "
                     "127.0.0.1:" +
                         std::to_string(kMetricsPort) + "; default off)")
        ->type_name("ADDR:PORT");
    serve->add_flag("--allow-writes", options.allowWrites,
                    "Allow register writes and the pulse update (refused with -203 otherwise)");
    serve
        ->add_option("--max-clients", options.maxClients,
                     "Connections at once, on each port (default 4)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    serve
        ->add_option("--idle-timeout", options.idleTimeoutSeconds,
                     "Close a connection after this many seconds without input (default 120; "
                     "0: never)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, kLongestIdleSeconds));
}

std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics) {
    std::vector<std::string> lines;
    if (listening) {
        lines.push_back("listening on " + endpointText(*listening) + " for " +
                        loggableText(cardText) + "; " +
                        (options.allowWrites ? "writes allowed" : "writes refused") + "; at most " +
                        std::to_string(options.maxClients) + " clients; idle timeout " +
                        (options.idleTimeoutSeconds > 0
                             ? generalFloatText(options.idleTimeoutSeconds, ".") + " s"
                             : std::string("none")));
    }
    if (metrics) {
        lines.push_back("metrics on http://" + endpointText(*metrics) + "/metrics for " +
                        loggableText(cardText) + "; at most " + std::to_string(options.maxClients) +
                        " clients");
    }
    if (listening && !listening->address().is_loopback()) {
        lines.push_back(std::string("warning: listening beyond this machine. SCPI has no "
                                    "authentication: whoever reaches this port can read the card") +
                        (options.allowWrites ? " and drive its outputs" : ""));
    }
    if (metrics && !metrics->address().is_loopback()) {
        lines.push_back("warning: metrics beyond this machine. HTTP here has no authentication: "
                        "whoever reaches this port can read the card");
    }
    return lines;
}

int runServe(const ServeOptions& options, int32_t card, std::ostream& err) {
    const AddressOption scpiAddress = addressOption("--listen", options.listen, 5025);
    const AddressOption metricsAddress = addressOption("--metrics", options.metrics, kMetricsPort);
    for (const AddressOption* option : {&scpiAddress, &metricsAddress}) {
        if (!option->error.empty()) {
            err << option->error << "\n";
            return kExitUsage;
        }
    }
    if (!scpiAddress.endpoint && !metricsAddress.endpoint) {
        err << "brenlow: nothing to serve: both --listen and --metrics are off\n";
        return kExitUsage;
    }
    const int32_t cards = GetNumCards();
    if (card < 0 || card >= cards) {
        err << "brenlow: no card " << card << " (the driver knows " << (cards > 0 ? cards : 0)
            << (cards == 1 ? " card" : " cards") << ")\n";
        return kExitNoSuchCard;
    }

    // The metrics' HTTP thread logs too.
    std::mutex logMutex;
    const auto log = [&err, &logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        err << "brenlow serve: " << line << std::endl;
    };
    Instrument instrument(card, options.allowWrites, kVersion, log);
    ServerLimits limits;
    limits.maxClients = static_cast<std::size_t>(options.maxClients);
    // A timeout shorter than a millisecond is one, not none.
    limits.idleTimeout = std::chrono::milliseconds(
        options.idleTimeoutSeconds > 0
            ? std::max(1LL, std::llround(options.idleTimeoutSeconds * 1e3))
            : 0LL);
    MetricsLimits metricsLimits;
    metricsLimits.maxClients = limits.maxClients;

    asio::io_context io(1);
    ScpiServer server(io, instrument, limits);
    CardScraper scraper(io, card);
    MetricsServer metrics([&scraper](auto deadline) { return scraper.scrape(deadline); },
                          instrument, metricsLimits);
    std::optional<asio::ip::tcp::endpoint> listening;
    std::optional<asio::ip::tcp::endpoint> metricsListening;
    const auto cannotListen = [&err](const std::string& address, const std::system_error& error) {
        err << "brenlow: cannot listen on " << address << ": " << error.code().message() << "\n";
        return kExitCannotListen;
    };
    if (scpiAddress.endpoint) {
        try {
            listening = server.listen(*scpiAddress.endpoint);
        } catch (const std::system_error& error) {
            return cannotListen(options.listen, error);
        }
    }
    if (metricsAddress.endpoint) {
        try {
            metricsListening = metrics.listen(*metricsAddress.endpoint);
        } catch (const std::system_error& error) {
            return cannotListen(options.metrics, error);
        }
    }

    const CardQuery query = queryCard(card);
    const std::string cardText =
        query.ok ? cardListEntry(query, CardQueryFailure::ErrorCode) : "card " + decimalText(card);
    for (const std::string& line : startLogLines(options, listening, cardText, metricsListening)) {
        log(line);
    }

    // Scrapes come from the HTTP thread: the loop waits for them while no
    // SCPI port keeps it busy.
    auto scrapesWait = asio::make_work_guard(io);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](asio::error_code error, int signal) {
        if (error) {
            return;
        }
        log(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
        scraper.close();
        scrapesWait.reset();
    });
    io.run();
    metrics.stop();
    log("stopped");
    return kExitStopped;
}

} // namespace brenlow::server
