#include "cli/logic/ServeCommand.h"

#include "server/Serve.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace brenlow::cli {

CommandSetup setupServeCommand(CLI::App& app) {
    auto options = std::make_shared<server::ServeOptions>();
    server::setupServe(app, *options);
    // The server checks its options and the card itself, before it listens.
    return {.subcommand = app.get_subcommand("serve"),
            .takeOptions = {},
            .run = [options](const CommandContext& context) {
                return server::runServe(*options, context.card, context.err);
            }};
}

} // namespace brenlow::cli
