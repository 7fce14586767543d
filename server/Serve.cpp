#include "server/Serve.h"

#include "card/CardList.h"
#include "core/TextFormat.h"
#include "core/Version.h"
#include "server/CardCommands.h"
#include "server/CardScraper.h"
#include "server/LoggableText.h"
#include "server/MetricsServer.h"
#include "server/ScpiServer.h"

#include <asio/executor_work_guard.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace brenlow::server {

namespace {

// At most metricsMaxConnections, a quarter of them (at least one) from one
// address.
MetricsLimits metricsLimits(const ServeOptions& options) {
    MetricsLimits limits;
    limits.maxConnections = options.metricsMaxConnections;
    limits.maxConnectionsPerAddress = std::max<std::size_t>(1, options.metricsMaxConnections / 4);
    return limits;
}

} // namespace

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
    const bool tls = options.web.tls.has_value();
    const std::size_t users = options.web.users.size();
    if (metrics) {
        lines.push_back(
            std::string("metrics on ") + (tls ? "https://" : "http://") + endpointText(*metrics) +
            "/metrics for " + loggableText(cardText) + "; at most " +
            std::to_string(options.metricsMaxConnections) + " connections, " +
            std::to_string(metricsLimits(options).maxConnectionsPerAddress) + " from one address" +
            (users > 0 ? "; basic authentication, " + std::to_string(users) +
                             (users == 1 ? " user" : " users")
                       : std::string()));
    }
    if (listening && !listening->address().is_loopback()) {
        lines.push_back(std::string("warning: listening beyond this machine. SCPI has no "
                                    "authentication: whoever reaches this port can read the card") +
                        (options.allowWrites ? " and drive its outputs" : ""));
    }
    if (metrics && !metrics->address().is_loopback()) {
        if (users == 0) {
            lines.push_back("warning: metrics beyond this machine. HTTP here has no "
                            "authentication: whoever reaches this port can read the card");
        } else if (!tls) {
            lines.push_back("warning: metrics beyond this machine without TLS: the passwords of "
                            "basic authentication cross the network as plain text");
        }
    }
    return lines;
}

ServeOutcome serve(const ServeOptions& options, const PrioritizedLogSink& sink) {
    // The metrics' HTTP threads log too.
    std::mutex logMutex;
    const PrioritizedLogSink prioritized = [&sink, &logMutex](LogPriority priority,
                                                              const std::string& line) {
        std::lock_guard lock(logMutex);
        sink(priority, line);
    };
    // The server's own lines, ranked as every other.
    const auto log = [&prioritized](const std::string& line) {
        prioritized(logPriority(line), line);
    };
    Instrument instrument(options.card, options.allowWrites, kVersion, prioritized);
    ServerLimits limits;
    limits.maxClients = options.maxClients;
    // A timeout shorter than a millisecond is one, not none.
    limits.idleTimeout = std::chrono::milliseconds(
        options.idleTimeoutSeconds > 0
            ? std::max(1LL, std::llround(options.idleTimeoutSeconds * 1e3))
            : 0LL);

    asio::io_context io(1);
    const CommandTree commands = cardCommandTree();
    ScpiServer server(io, commands, instrument, limits);
    CardScraper scraper(io, options.card);
    MetricsServer metrics([&scraper](auto deadline) { return scraper.scrape(deadline); },
                          instrument, metricsLimits(options), options.web);
    std::optional<asio::ip::tcp::endpoint> listening;
    std::optional<asio::ip::tcp::endpoint> metricsListening;
    const auto cannotListen = [](ServedPort port, std::string reason) {
        return ServeOutcome{.result = ServeOutcome::Result::CannotListen,
                            .port = port,
                            .reason = std::move(reason)};
    };
    if (options.listen) {
        try {
            listening = server.listen(*options.listen);
        } catch (const std::system_error& error) {
            return cannotListen(ServedPort::Scpi, error.code().message());
        }
    }
    if (options.metrics) {
        try {
            metricsListening = metrics.listen(*options.metrics);
        } catch (const std::system_error& error) {
            return cannotListen(ServedPort::Metrics, error.code().message());
        } catch (const std::runtime_error& error) {
            return cannotListen(ServedPort::Metrics, error.what());
        }
    }

    const CardQuery query = queryCard(options.card);
    const std::string cardText = query.ok ? cardListEntry(query, CardQueryFailure::ErrorCode)
                                          : "card " + decimalText(options.card);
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
    return {};
}

} // namespace brenlow::server
