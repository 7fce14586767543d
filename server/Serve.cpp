/*
 * Runs the server from its options to its end: it claims the cards the metrics export, opens the
 * ports asked for, logs what it opened, announces the SCPI port and then blocks in one asio loop
 * until a signal ends it. The SCPI server, the scraper and the signal handler share that loop,
 * while HTTP threads reach the scraper through a callback. A card already claimed or a port that
 * cannot be opened returns early, before the loop has run. The parts are locals of serve, so the
 * order of their declarations also decides the order of their destruction.
 */
#include "server/Serve.h"

#include "card/CardList.h"
#include "core/TextFormat.h"
#include "core/Utf8Text.h"
#include "core/Version.h"
#include "server/CardClaims.h"
#include "server/CardCommands.h"
#include "server/CardScraper.h"
#include "server/LoggableText.h"
#include "server/MetricsServer.h"
#include "server/ScpiAnnouncement.h"
#include "server/ScpiServer.h"

#include <asio/executor_work_guard.hpp>
#include <asio/signal_set.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

namespace brenlow::server {

namespace {

// A bound shorter than a millisecond is one, not none.
std::chrono::milliseconds bound(double seconds) {
    // 0.0004 s is 0.4 ms, which llround makes 0 and max raises to 1; without that the bound would
    // read as none. Zero and negative seconds give 0 ms.
    return std::chrono::milliseconds(seconds > 0 ? std::max(1LL, std::llround(seconds * 1e3))
                                                 : 0LL);
}

// The card's name, and in its TXT record what *IDN? answers of the card, by
// the keys LXI discovery reads.
AnnouncedService announcedService(const asio::ip::tcp::endpoint& listening, const CardQuery& query,
                                  const std::string& cardText) {
    AnnouncedService service{.name = serviceName(printableText(query.ok ? query.name : cardText)),
                             .endpoint = listening,
                             .txt = {{"txtvers", "1"}}};
    // A card that did not answer is still announced, under its fallback text such as "card 3" and
    // with txtvers alone, as name and ident are read only from a query that succeeded.
    if (query.ok) {
        service.txt.insert(service.txt.end(), {{"Model", printableText(query.name)},
                                               {"SerialNumber", hexText(query.ident, 4)},
                                               {"FirmwareVersion", kVersion}});
    }
    return service;
}

// Where the metrics are, as the log and the claims of the cards say it.
std::string metricsAddressText(const asio::ip::tcp::endpoint& endpoint, bool tls) {
    return (tls ? "https://" : "http://") + endpointText(endpoint) + "/metrics";
}

// A card's list entry for the log, or its number when it does not answer.
std::string cardEntry(const CardQuery& query, int32_t card) {
    return query.ok ? cardListEntry(query, CardQueryFailure::ErrorCode)
                    : "card " + decimalText(card);
}

// At most metricsMaxConnections, a quarter of them (at least one) from one
// address.
MetricsLimits metricsLimits(const ServeOptions& options) {
    MetricsLimits limits;
    limits.maxConnections = options.metricsMaxConnections;
    // Integer division: 64 connections give 16 per address, and 3 give 0, which max raises to 1.
    limits.maxConnectionsPerAddress = std::max<std::size_t>(1, options.metricsMaxConnections / 4);
    return limits;
}

} // namespace

std::string metricsCardsText(const std::vector<std::string>& entries) {
    // One card needs no count before it. No entries give an empty text, which startLogLines takes
    // as the sign to name the served card instead.
    if (entries.size() <= 1) {
        return entries.empty() ? std::string() : loggableText(entries.front());
    }
    std::string text = std::to_string(entries.size()) + " cards: ";
    // Each entry is cut on its own, so a long one does not push out those after it: entries A and
    // B give "2 cards: A, B".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += (i > 0 ? ", " : "") + loggableText(entries[i]);
    }
    return text;
}

std::vector<std::string> startLogLines(const ServeOptions& options,
                                       const std::optional<asio::ip::tcp::endpoint>& listening,
                                       const std::string& cardText,
                                       const std::optional<asio::ip::tcp::endpoint>& metrics,
                                       const std::string& metricsFor) {
    std::vector<std::string> lines;
    if (listening) {
        lines.push_back("listening on " + endpointText(*listening) + " for " +
                        loggableText(cardText) + "; " +
                        (options.allowWrites ? "writes allowed" : "writes refused") + "; at most " +
                        std::to_string(options.maxClients) + " clients; idle timeout " +
                        (options.idleTimeoutSeconds > 0
                             ? generalFloatText(options.idleTimeoutSeconds, ".") + " s"
                             : std::string("none")));
        if (options.limitsFolder) {
            lines.push_back("limits files from " + printableText(options.limitsFolder->path()));
        }
    }
    const bool tls = options.web.tls.has_value();
    const std::size_t users = options.web.users.size();
    if (metrics) {
        // metricsFor comes from metricsCardsText already cut for the log; cardText is raw and is
        // cut here. The limit per address comes from the same metricsLimits that configures the
        // metrics server, so the line and the server agree.
        lines.push_back("metrics on " + metricsAddressText(*metrics, tls) + " for " +
                        (metricsFor.empty() ? loggableText(cardText) : metricsFor) + "; at most " +
                        std::to_string(options.metricsMaxConnections) + " connections, " +
                        std::to_string(metricsLimits(options).maxConnectionsPerAddress) +
                        " from one address" +
                        (users > 0 ? "; basic authentication, " + std::to_string(users) +
                                         (users == 1 ? " user" : " users")
                                   : std::string()));
    }
    if (listening && !listening->address().is_loopback()) {
        lines.push_back(std::string("warning: listening beyond this machine. SCPI has no "
                                    "authentication: whoever reaches this port can read the card") +
                        (options.allowWrites ? " and drive its outputs" : ""));
    }
    // Missing users are warned of even with TLS, which encrypts but does not ask who is reading;
    // passwords without TLS get the other warning. With both users and TLS no line is added.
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
    // The mutex is not recursive, so the sink must not log through this wrapper itself. The
    // wrapper refers to sink and logMutex, and the mutex is declared first so that it outlives the
    // objects here that log.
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
    instrument.setLimitsFolder(options.limitsFolder);
    ServerLimits limits;
    limits.maxClients = options.maxClients;
    limits.idleTimeout = bound(options.idleTimeoutSeconds);
    limits.lineTimeout = bound(options.lineTimeoutSeconds);

    const std::vector<int32_t> metricsCards =
        options.metricsCards.empty() ? std::vector<int32_t>{options.card} : options.metricsCards;
    // Claimed before either port listens, so that a server refused here
    // has served nothing.
    std::optional<CardClaims> claims;
    std::string claimWarning;
    // There are three ways on: a card held elsewhere ends serve here, claims that could not be
    // checked leave a warning for after the starting lines, and claims that were made move to the
    // outer optional, so that they last until serve returns.
    if (options.metrics) {
        const std::string folder = claimFolder(options.runtimeDirectory.c_str());
        if (folder.empty()) {
            claimWarning = "XDG_RUNTIME_DIR is not set to an absolute path";
        } else {
            CardClaims::Outcome claimed = CardClaims::claim(folder, metricsCards);
            if (const auto* taken = std::get_if<CardClaims::Taken>(&claimed)) {
                return ServeOutcome{.result = ServeOutcome::Result::CardExported,
                                    .port = ServedPort::Metrics,
                                    .reason = {},
                                    .card = taken->card,
                                    .holder = taken->holder};
            }
            if (const auto* unchecked = std::get_if<CardClaims::Unchecked>(&claimed)) {
                claimWarning = unchecked->reason;
            } else {
                claims = std::move(std::get<CardClaims>(claimed));
            }
        }
    }

    asio::io_context io(1);
    const CommandTree commands = cardCommandTree();
    ScpiServer server(io, commands, instrument, limits);
    CardScraper scraper(io, metricsCards, kVersion);
    // The callback refers to scraper, which therefore has to be declared first; the metrics server
    // is then destroyed before it.
    MetricsServer metrics([&scraper](auto deadline) { return scraper.scrape(deadline); },
                          instrument, metricsLimits(options), options.web);
    std::optional<asio::ip::tcp::endpoint> listening;
    std::optional<asio::ip::tcp::endpoint> metricsListening;
    const auto cannotListen = [](ServedPort port, std::string reason) {
        return ServeOutcome{.result = ServeOutcome::Result::CannotListen,
                            .port = port,
                            .reason = std::move(reason),
                            .card = 0,
                            .holder = {}};
    };
    if (options.listen) {
        try {
            listening = server.listen(*options.listen);
        } catch (const std::system_error& error) {
            return cannotListen(ServedPort::Scpi, error.code().message());
        }
    }
    if (options.metrics) {
        // system_error derives from runtime_error, so its handler has to stand first: it reports
        // the plain system message, where what() may carry more text. Returning from here also
        // gives up a SCPI port opened above.
        try {
            metricsListening = metrics.listen(*options.metrics);
        } catch (const std::system_error& error) {
            return cannotListen(ServedPort::Metrics, error.code().message());
        } catch (const std::runtime_error& error) {
            return cannotListen(ServedPort::Metrics, error.what());
        }
    }

    const CardQuery query = queryCard(options.card);
    const std::string cardText = cardEntry(query, options.card);
    std::vector<std::string> metricsEntries;
    if (metricsListening) {
        // The served card has been queried already and its entry is reused: with card 0 and
        // metrics cards 0 and 2, only card 2 is asked here.
        for (const int32_t card : metricsCards) {
            metricsEntries.push_back(card == options.card ? cardText
                                                          : cardEntry(queryCard(card), card));
        }
    }
    for (const std::string& line : startLogLines(options, listening, cardText, metricsListening,
                                                 metricsCardsText(metricsEntries))) {
        log(line);
    }
    if (metricsListening && claims) {
        // The address is known only now that the port is open, so this text follows the claim
        // instead of being part of it.
        claims->describe("pid " + std::to_string(::getpid()) + ", metrics on " +
                         metricsAddressText(*metricsListening, options.web.tls.has_value()));
    }
    if (metricsListening && !claimWarning.empty()) {
        log("warning: cards exported by other servers are not checked: " +
            loggableText(claimWarning));
    }
    std::optional<ScpiAnnouncement> announcement;
    if (listening && options.announce && announces(*listening)) {
        announcement.emplace(announcedService(*listening, query, cardText), log);
    }

    // Scrapes come from the HTTP thread: the loop waits for them while no
    // SCPI port keeps it busy.
    auto scrapesWait = asio::make_work_guard(io);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Runs on the loop's thread. The server and the scraper are told to end their work first, and
    // dropping the guard then lets run return; with the guard in place it would wait on with
    // nothing to do.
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
    // The loop has ended, so no SCPI client is served any more when the announcement is withdrawn.
    // The HTTP side stops after it, and "stopped" follows whatever either logs on the way.
    announcement.reset();
    metrics.stop();
    log("stopped");
    return {};
}

} // namespace brenlow::server
