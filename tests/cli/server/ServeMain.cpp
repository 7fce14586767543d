// `brenlow [--card N] serve ...` on its own, for the server's end-to-end
// tests, until the command line's own `serve` takes its place.
#include "cli/server/ServeCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"brenlow serve", "brenlow"};
    int32_t card = 0;
    app.add_option("--card", card, "Card number (default 0)")->check(CLI::NonNegativeNumber);
    brenlow::server::ServeOptions options;
    brenlow::server::setupServe(app, options);
    app.require_subcommand(1);
    CLI11_PARSE(app, argc, argv);
    return brenlow::server::runServe(options, card, std::cerr);
}
