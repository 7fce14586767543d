#include "cli/server/ServeCommand.h"

#include "card/CardList.h"
#include "cli/server/ScpiServer.h"
#include "core/TextFormat.h"
#include "kestly.h"

#include <CLI/CLI.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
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

} // namespace

void setupServe(CLI::App& app, ServeOptions& options) {
    CLI::App* serve = app.add_subcommand(
        "serve", "Serve the card as a SCPI instrument over TCP (raw socket, as PyVISA's "
                 "TCPIP::host::port::SOCKET resources reach it)");
    serve
        ->add_option("--listen", options.listen,
                     "Numeric address and port (default 127.0.0.1:5025; IPv6 as [::1]:5025; "
                     "port 0: one the system chooses)")
        ->type_name("ADDR:PORT");
    serve->add_flag("--allow-writes", options.allowWrites,
                    "Allow register writes and the pulse update (refused with -203 otherwise)");
    serve->add_option("--max-clients", options.maxClients, "Connections at once (default 4)")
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
                                       const asio::ip::tcp::endpoint& listening,
                                       const std::string& cardText) {
    std::vector<std::string> lines;
    lines.push_back("listening on " + endpointText(listening) + " for " + loggableText(cardText) +
                    "; " + (options.allowWrites ? "writes allowed" : "writes refused") +
                    "; at most " + std::to_string(options.maxClients) + " clients; idle timeout " +
                    (options.idleTimeoutSeconds > 0
                         ? generalFloatText(options.idleTimeoutSeconds, ".") + " s"
                         : std::string("none")));
    if (!listening.address().is_loopback()) {
        lines.push_back(std::string("warning: listening beyond this machine. SCPI has no "
                                    "authentication: whoever reaches this port can read the card") +
                        (options.allowWrites ? " and drive its outputs" : ""));
    }
    return lines;
}

int runServe(const ServeOptions& options, int32_t card, std::ostream& err) {
    const auto endpoint = parseListen(options.listen);
    if (!endpoint) {
        err << "brenlow: --listen: '" << options.listen
            << "' is not a numeric address and port such as 127.0.0.1:5025 or [::1]:5025\n";
        return kExitUsage;
    }
    const int32_t cards = GetNumCards();
    if (card < 0 || card >= cards) {
        err << "brenlow: no card " << card << " (the driver knows " << (cards > 0 ? cards : 0)
            << (cards == 1 ? " card" : " cards") << ")\n";
        return kExitNoSuchCard;
    }

    const auto log = [&err](const std::string& line) {
        err << "brenlow serve: " << line << std::endl;
    };
    Instrument instrument(card, options.allowWrites, BRENLOW_VERSION, log);
    ServerLimits limits;
    limits.maxClients = static_cast<std::size_t>(options.maxClients);
    // A timeout shorter than a millisecond is one, not none.
    limits.idleTimeout = std::chrono::milliseconds(
        options.idleTimeoutSeconds > 0
            ? std::max(1LL, std::llround(options.idleTimeoutSeconds * 1e3))
            : 0LL);

    asio::io_context io(1);
    ScpiServer server(io, instrument, limits);
    asio::ip::tcp::endpoint listening;
    try {
        listening = server.listen(*endpoint);
    } catch (const std::system_error& error) {
        err << "brenlow: cannot listen on " << options.listen << ": " << error.code().message()
            << "\n";
        return kExitCannotListen;
    }

    const CardQuery query = queryCard(card);
    const std::string cardText =
        query.ok ? cardListEntry(query, CardQueryFailure::ErrorCode) : "card " + decimalText(card);
    for (const std::string& line : startLogLines(options, listening, cardText)) {
        log(line);
    }

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](asio::error_code error, int signal) {
        if (error) {
            return;
        }
        log(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
    });
    io.run();
    log("stopped");
    return kExitStopped;
}

} // namespace brenlow::server
