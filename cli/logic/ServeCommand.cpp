/*
 * Turns the options of `serve` into a running server. setupServeCommand ties the command line's
 * options to one shared ServeOptions, and the run function it returns hands them to
 * runServeCommand. That function checks the option texts, loads the web configuration, opens the
 * limits folder, checks the cards and only then calls server::serve, so a failure at one stage
 * ends the command before the next begins. The metrics' card list takes two steps: it is parsed
 * into ranges early, as a usage check, and becomes card numbers only once the number of known
 * cards is there to bound it.
 */
#include "cli/logic/ServeCommand.h"

#include "card/CardList.h"
#include "core/TextFormat.h"
#include "core/Utf8Text.h"
#include "server/LogPriority.h"
#include "server/Serve.h"
#include "server/WebConfig.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brenlow::cli {

namespace {

// The word both address options take for no port. It is also what --metrics starts with, so an
// option left alone takes the same path as one switched off.
constexpr const char* kOff = "off";
constexpr std::string_view kAllCards = "all";

// An address option's endpoint, or nothing for "off"; the message for a
// value that is neither.
struct AddressOption {
    std::optional<asio::ip::tcp::endpoint> endpoint;
    // A text here is the one sign of failure: the endpoint is empty both for "off" and for a bad
    // address, so error has to be tested before endpoint.
    std::string error;
};

AddressOption addressOption(const std::string& name, const std::string& text,
                            unsigned short examplePort) {
    if (text == kOff) {
        return {};
    }
    const auto endpoint = server::parseEndpoint(text);
    if (!endpoint) {
        // The examples in the message carry the port of the option at fault, kScpiPort or
        // kMetricsPort.
        const std::string port = std::to_string(examplePort);
        return {.endpoint = {},
                .error = "brenlow: " + name + ": '" + printableText(text) +
                         "' is not a numeric address and port such as 127.0.0.1:" + port +
                         " or [::1]:" + port + ", nor off"};
    }
    return {.endpoint = endpoint, .error = {}};
}

// A range of card numbers, first to last; one card is a range of one.
struct CardRange {
    int32_t first = 0;
    int32_t last = 0;
};

// The number a text consists of, or nothing. from_chars stops at the first character that does not
// fit, so the comparison with the end of the text refuses "3x". It would read a minus sign, which
// the test of the first character refuses, as in the second half of "0--1". A number too large for
// int32_t comes back as an error.
std::optional<int32_t> cardNumber(std::string_view text) {
    int32_t number = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || text.front() == '-' || error != std::errc{} ||
        next != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// The ranges of a list such as "0,2" or "0-3,5"; nothing for a text that is
// none. Kept as ranges until the card count bounds them, so that "0-99999"
// never becomes a list of that length.
std::optional<std::vector<CardRange>> cardRanges(std::string_view text) {
    std::vector<CardRange> ranges;
    for (;;) {
        // For "0-3,5" the first pass takes the item "0-3", splits it at the dash into 0 and 3, and
        // drops four characters with the comma. The second finds no comma, so the item is all of
        // "5", which gives the range 5 to 5 and ends the list.
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = cardNumber(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : cardNumber(item.substr(dash + 1));
        // One bad item fails the whole list. An empty item, as in "0,,2" or after a trailing
        // comma, has no first number, and a range that runs backwards, such as "3-0", is refused
        // too.
        if (!first || !last || *last < *first) {
            return std::nullopt;
        }
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) {
            return ranges;
        }
        text.remove_prefix(comma + 1);
    }
}

// The cards the metrics export, ascending and each once, out of the first
// `cards`; nothing, said on err, when the list names a card past them.
std::optional<std::vector<int32_t>> metricsCards(const std::vector<CardRange>& ranges,
                                                 int32_t cards, std::ostream& err) {
    std::vector<int32_t> chosen;
    // With 4 cards, the range 2-9 is checked as max(2, min(9, 4)) = 4 and 6-9 as 6, both past the
    // last card, 3; the range 0-3 is checked as 3 and passes. The check has to come before the
    // inner loop, which would otherwise expand a range of any length.
    for (const CardRange& range : ranges) {
        // The first card of the range that the driver does not know.
        if (!cardAmong(std::max(range.first, std::min(range.last, cards)), cards, err)) {
            return std::nullopt;
        }
        for (int32_t card = range.first; card <= range.last; ++card) {
            chosen.push_back(card);
        }
    }
    // Ranges may overlap: "0-2,1" collects 0, 1, 2, 1. unique drops only neighbouring duplicates,
    // so the sort must come first; the result is 0, 1, 2.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

} // namespace

CommandSetup setupServeCommand(CLI::App& app) {
    const server::ServeOptions defaults;
    // CLI11 holds references to these fields and fills them while parsing, after this function has
    // returned. The run function's copy of the pointer keeps them alive until the command runs.
    auto options = std::make_shared<ServeOptions>();
    // The defaults must be in place before the options are added: the help texts below are built
    // from these fields on the spot, and an option that is not given leaves its field as set here.
    options->listen = server::endpointText(*defaults.listen);
    options->metrics = kOff;
    options->allowWrites = defaults.allowWrites;
    options->maxClients = static_cast<int>(defaults.maxClients);
    options->metricsMaxConnections = static_cast<int>(defaults.metricsMaxConnections);
    options->idleTimeoutSeconds = defaults.idleTimeoutSeconds;
    options->lineTimeoutSeconds = defaults.lineTimeoutSeconds;
    // The flag is the opposite of the server's setting; runServeCommand turns it back.
    options->noAnnounce = !defaults.announce;

    const std::string scpiPort = std::to_string(server::kScpiPort);
    CLI::App* serve = app.add_subcommand(
        "serve", "Serve the card as a SCPI instrument over TCP (raw socket, as PyVISA's "
                 "TCPIP::host::port::SOCKET resources reach it)");
    serve
        ->add_option("--listen", options->listen,
                     "SCPI port: numeric address and port (default " + options->listen +
                         "; IPv6 as [::1]:" + scpiPort +
                         "; port 0: one the system chooses; off: no SCPI port)")
        ->type_name("ADDR:PORT");
    serve
        ->add_option("--metrics", options->metrics,
                     "Prometheus metrics over HTTP at /metrics on this address and port (such as "
                     "127.0.0.1:" +
                         std::to_string(server::kMetricsPort) + "; default off)")
        ->type_name("ADDR:PORT");
    // Only stored as text here. Whether it parses, and whether --metrics is on as it requires, is
    // decided in runServeCommand, when all options are known.
    serve
        ->add_option("--metrics-cards", options->metricsCards,
                     "The cards the metrics export: all (every card the driver knows, at most " +
                         std::to_string(kMaxCards) +
                         ") or card numbers and ranges such as 0,2 or 0-3 (default: the --card "
                         "card); a card another server exports is refused")
        ->type_name("all|LIST");
    serve
        ->add_option("--limits-folder", options->limitsFolder,
                     "Folder whose limits files MMEMory:LOAD:LIMit loads by their plain names "
                     "(default: none, and the command is refused with -251)")
        ->type_name("DIR");
    serve->add_flag(
        "--allow-writes", options->allowWrites,
        "Allow register writes, the pulse update and OUTPut, and let *RST switch the output "
        "off (refused with -203 otherwise)");
    // The range check also keeps zero and negative numbers away from the conversion to size_t in
    // runServeCommand.
    serve
        ->add_option("--max-clients", options->maxClients,
                     "Connections at once on the SCPI port (default " +
                         std::to_string(options->maxClients) +
                         "); the port refuses more until one closes")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    serve
        ->add_option("--metrics-max-connections", options->metricsMaxConnections,
                     "Connections at once on the metrics port, a quarter of them from one "
                     "address (default " +
                         std::to_string(options->metricsMaxConnections) + ")")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    serve
        ->add_option("--web.config.file", options->webConfigFile,
                     "TLS and basic authentication for the metrics, in the web configuration "
                     "file of the Prometheus exporters (tls_server_config, basic_auth_users)")
        ->type_name("FILE");
    // The range starts at 0 because 0 is a setting of its own, no timeout, and not merely the
    // smallest one.
    serve
        ->add_option("--idle-timeout", options->idleTimeoutSeconds,
                     "Close a connection after this many seconds without a byte either way "
                     "(default " +
                         generalFloatText(options->idleTimeoutSeconds, ".") +
                         ": never; dead peers are found by TCP keep-alive)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, server::kLongestIdleTimeoutSeconds));
    serve
        ->add_option("--line-timeout", options->lineTimeoutSeconds,
                     "Close a connection whose line is not ended this many seconds after its "
                     "first byte (default " +
                         generalFloatText(options->lineTimeoutSeconds, ".") + "; 0: never)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, server::kLongestIdleTimeoutSeconds));
    serve->add_flag("--no-announce", options->noAnnounce,
                    "Do not announce the SCPI port on the network (DNS-SD _scpi-raw._tcp through "
                    "Avahi), as it is when listening beyond loopback");
    // The command checks its addresses and the card itself, before the
    // server listens.
    return {
        .subcommand = serve, .takeOptions = {}, .run = [options](const CommandContext& context) {
            // getenv returns null for a variable that is not set, and a std::string must not be
            // built from null, so an empty directory stands for it.
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            return runServeCommand(*options, context, runtime != nullptr ? runtime : "");
        }};
}

int runServeCommand(const ServeOptions& options, const CommandContext& context,
                    const std::string& runtimeDirectory) {
    std::ostream& err = context.err;
    const AddressOption scpiAddress = addressOption("--listen", options.listen, server::kScpiPort);
    const AddressOption metricsAddress =
        addressOption("--metrics", options.metrics, server::kMetricsPort);
    // A bad address has to stop here, since without an endpoint the tests below would take it for
    // "off". When both are bad, only the message for --listen is shown.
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
    // Holds a value exactly when --metrics-cards was given, which later decides how the cards are
    // checked.
    std::optional<std::vector<CardRange>> ranges;
    if (!options.metricsCards.empty()) {
        if (!metricsAddress.endpoint) {
            err << "brenlow: --metrics-cards needs --metrics\n";
            return kExitUsage;
        }
        if (options.metricsCards == kAllCards) {
            // A placeholder that marks the list as given. It is replaced once the cards are
            // counted; left as it is, it would name cards the driver may not have.
            ranges = std::vector<CardRange>{{0, kMaxCards - 1}};
        } else if (!(ranges = cardRanges(options.metricsCards))) {
            err << "brenlow: --metrics-cards: '" << options.metricsCards
                << "' is neither all nor card numbers and ranges such as 0,2 or 0-3\n";
            return kExitUsage;
        }
    }

    server::WebSettings web;
    if (!options.webConfigFile.empty()) {
        if (!metricsAddress.endpoint) {
            err << "brenlow: --web.config.file is for the metrics, which are off (--metrics)\n";
            return kExitUsage;
        }
        auto loaded = server::loadWebConfig(options.webConfigFile);
        // The result is either the settings or a text saying what is wrong, so the text is looked
        // for before the settings are taken out.
        if (const auto* problem = std::get_if<std::string>(&loaded)) {
            err << "brenlow: --web.config.file: " << *problem << "\n";
            return kExitUsage;
        }
        web = std::move(std::get<server::WebSettings>(loaded));
    }
    std::optional<server::LimitsFolder> limitsFolder;
    if (!options.limitsFolder.empty()) {
        if (!scpiAddress.endpoint) {
            err << "brenlow: --limits-folder is for the SCPI port, which is off (--listen)\n";
            return kExitUsage;
        }
        auto opened = server::LimitsFolder::open(options.limitsFolder);
        if (const auto* reason = std::get_if<std::string>(&opened)) {
            err << "brenlow: --limits-folder: '" << printableText(options.limitsFolder)
                << "': " << *reason << "\n";
            return kExitUsage;
        }
        limitsFolder = std::move(std::get<server::LimitsFolder>(opened));
    }
    std::vector<int32_t> cards;
    // Without a list only the --card card matters, and cards stays empty, which stands for that
    // card.
    if (!ranges) {
        if (const int status = checkCard(context); status != kExitSuccess) {
            return status;
        }
    } else {
        // One count serves both checks, the --card card and the list. The --card card must exist
        // even when the list does not name it.
        const CardCount count = countedCards(err);
        if (count.failed()) {
            return kExitFailed;
        }
        const int32_t known = count.used;
        if (!cardAmong(context.card, known, err)) {
            return kExitNoSuchCard;
        }
        // With 3 known cards, "all" becomes the range 0 to 2. The card check above has passed by
        // now, so there is at least one card.
        if (options.metricsCards == kAllCards) {
            ranges = std::vector<CardRange>{{0, known - 1}};
        }
        const auto chosen = metricsCards(*ranges, known, err);
        if (!chosen) {
            return kExitNoSuchCard;
        }
        cards = *chosen;
    }

    // The conversions to size_t rely on the limits the option parser enforces. A caller that fills
    // ServeOptions itself must keep both connection counts positive, as a negative int would turn
    // into a huge size_t.
    const server::ServeOptions settings{
        .card = context.card,
        .listen = scpiAddress.endpoint,
        .metrics = metricsAddress.endpoint,
        .metricsCards = cards,
        .runtimeDirectory = runtimeDirectory,
        .allowWrites = options.allowWrites,
        .limitsFolder = std::move(limitsFolder),
        .maxClients = static_cast<std::size_t>(options.maxClients),
        .metricsMaxConnections = static_cast<std::size_t>(options.metricsMaxConnections),
        .web = std::move(web),
        .idleTimeoutSeconds = options.idleTimeoutSeconds,
        .lineTimeoutSeconds = options.lineTimeoutSeconds,
        .announce = !options.noAnnounce,
    };
    // Each line ranked for the journal when it reads the stream; the very
    // same bytes as ever everywhere else.
    const auto journal = [&context](server::LogPriority priority) {
        return context.errIsJournal ? server::journalPrefix(priority) : std::string();
    };
    // Does not return until the server has ended or failed to start. The journal prefix has to be
    // the first thing on a line, and std::endl flushes each one so that it can be read while the
    // server runs.
    const server::ServeOutcome outcome = server::serve(
        settings, [&err, &journal](server::LogPriority priority, const std::string& line) {
            err << journal(priority) << "brenlow serve: " << line << std::endl;
        });
    // The holder may be unknown; the parentheses are then left out.
    if (outcome.result == server::ServeOutcome::Result::CardExported) {
        err << journal(server::LogPriority::Error) << "brenlow: card " << outcome.card
            << " is exported by another server already"
            << (outcome.holder.empty() ? "" : " (" + printableText(outcome.holder) + ")")
            << "; each card's metrics come from one server\n";
        return kExitFailed;
    }
    // Names the address as the user typed it, taken from the option whose port failed.
    if (outcome.result == server::ServeOutcome::Result::CannotListen) {
        err << journal(server::LogPriority::Error) << "brenlow: cannot listen on "
            << printableText(outcome.port == server::ServedPort::Scpi ? options.listen
                                                                      : options.metrics)
            << ": " << outcome.reason << "\n";
        return kExitFailed;
    }
    return kExitSuccess;
}

} // namespace brenlow::cli
