#include "cli/logic/ServeCommand.h"

#include "core/TextFormat.h"
#include "core/Utf8Text.h"
#include "server/Serve.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

namespace brenlow::cli {

namespace {

constexpr const char* kOff = "off";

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
    const auto endpoint = server::parseEndpoint(text);
    if (!endpoint) {
        const std::string port = std::to_string(examplePort);
        return {.endpoint = {},
                .error = "brenlow: " + name + ": '" + printableText(text) +
                         "' is not a numeric address and port such as 127.0.0.1:" + port +
                         " or [::1]:" + port + ", nor off"};
    }
    return {.endpoint = endpoint, .error = {}};
}

} // namespace

CommandSetup setupServeCommand(CLI::App& app) {
    const server::ServeOptions defaults;
    auto options = std::make_shared<ServeOptions>();
    options->listen = server::endpointText(*defaults.listen);
    options->metrics = kOff;
    options->allowWrites = defaults.allowWrites;
    options->maxClients = static_cast<int>(defaults.maxClients);
    options->idleTimeoutSeconds = defaults.idleTimeoutSeconds;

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
    serve->add_flag("--allow-writes", options->allowWrites,
                    "Allow register writes and the pulse update (refused with -203 otherwise)");
    serve
        ->add_option("--max-clients", options->maxClients,
                     "Connections at once, on each port (default " +
                         std::to_string(options->maxClients) + ")")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    serve
        ->add_option("--idle-timeout", options->idleTimeoutSeconds,
                     "Close a connection after this many seconds without input (default " +
                         generalFloatText(options->idleTimeoutSeconds, ".") + "; 0: never)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, server::kLongestIdleTimeoutSeconds));
    // The command checks its addresses and the card itself, before the
    // server listens.
    return {
        .subcommand = serve, .takeOptions = {}, .run = [options](const CommandContext& context) {
            return runServeCommand(*options, context);
        }};
}

int runServeCommand(const ServeOptions& options, const CommandContext& context) {
    std::ostream& err = context.err;
    const AddressOption scpiAddress = addressOption("--listen", options.listen, server::kScpiPort);
    const AddressOption metricsAddress =
        addressOption("--metrics", options.metrics, server::kMetricsPort);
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
    if (const int status = checkCard(context); status != kExitSuccess) {
        return status;
    }

    const server::ServeOptions settings{
        .card = context.card,
        .listen = scpiAddress.endpoint,
        .metrics = metricsAddress.endpoint,
        .allowWrites = options.allowWrites,
        .maxClients = static_cast<std::size_t>(options.maxClients),
        .idleTimeoutSeconds = options.idleTimeoutSeconds,
    };
    const server::ServeOutcome outcome = server::serve(settings, [&err](const std::string& line) {
        err << "brenlow serve: " << line << std::endl;
    });
    if (outcome.result == server::ServeOutcome::Result::CannotListen) {
        err << "brenlow: cannot listen on "
            << printableText(outcome.port == server::ServedPort::Scpi ? options.listen
                                                                      : options.metrics)
            << ": " << outcome.reason << "\n";
        return kExitFailed;
    }
    return kExitSuccess;
}

} // namespace brenlow::cli
