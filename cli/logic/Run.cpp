#include "cli/logic/Run.h"

#include "cli/logic/CardsCommand.h"
#include "cli/logic/CheckCommand.h"
#include "cli/logic/Command.h"
#include "cli/logic/MeasureCommand.h"
#include "cli/logic/OptionValues.h"
#include "cli/logic/PulseCommand.h"
#include "cli/logic/RegisterCommand.h"
#include "cli/logic/ServeCommand.h"
#include "core/Utf8Text.h"
#include "core/Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace brenlow::cli {

int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err, Clock& clock,
        bool outIsTerminal, bool errIsJournal) {
    CLI::App app{"Lists Brenlow cards, measures their lines with statistics and limits, reads "
                 "and writes their registers, and programs their pulse output.",
                 "brenlow"};
    app.set_version_flag("--version", std::string("brenlow ") + kVersion);
    std::string cardText = "0";
    app.add_option("--card", cardText, "Card number (default 0), as `brenlow cards` lists it")
        ->type_name("N");
    app.require_subcommand(1);
    app.fallthrough();
    app.footer("Exit status: 0 success; 1 a limit was not kept or a card access failed; 2 usage "
               "or bad input (no card call made); 3 no such card.");
    // The commands come after the settings above, which each one takes over
    // when it is added (the footer, and --card after the command).
    const std::array commands{setupCardsCommand(app), setupMeasureCommand(app),
                              setupCheckCommand(app), setupReadCommand(app),
                              setupWriteCommand(app), setupPulseCommand(app),
                              setupServeCommand(app)};

    // The command the command line named, also when it failed to parse after
    // naming it (CLI11 marks a subcommand parsed as soon as it starts on it).
    const auto namedCommand = [&commands]() -> const CommandSetup* {
        const auto named =
            std::find_if(commands.begin(), commands.end(),
                         [](const CommandSetup& command) { return command.subcommand->parsed(); });
        return named == commands.end() ? nullptr : &*named;
    };
    // Sends the user to the help of the command they named, which lists its
    // options, or to the program's when they named none.
    const auto usageError = [&](const std::string& message) {
        const CommandSetup* named = namedCommand();
        err << "brenlow: " << printableText(message) << "\nRun 'brenlow "
            << (named ? named->subcommand->get_name() + " " : "")
            << "--help' for more information.\n";
        return kExitUsage;
    };

    // Everything given is checked before anything touches the card.
    CommandContext context{.out = out,
                           .err = err,
                           .clock = clock,
                           .outIsTerminal = outIsTerminal,
                           .errIsJournal = errIsJournal};
    const CommandSetup* chosen = nullptr;
    try {
        app.parse(argc, argv);
        context.card = static_cast<int32_t>(
            wholeNumber("--card", cardText, 0, std::numeric_limits<int32_t>::max()));
        // The command line names exactly one command once it has parsed.
        chosen = namedCommand();
        if (chosen->takeOptions) {
            chosen->takeOptions();
        }
    } catch (const CLI::Success& success) {
        return withOutputWritten(context, app.exit(success, out, err));
    } catch (const CLI::RequiredError& error) {
        // A word that names no command leaves CLI11 saying only that one is
        // required; name the word.
        const std::vector<std::string> unknown = app.remaining();
        if (namedCommand() != nullptr || unknown.empty()) {
            return usageError(error.what());
        }
        std::string names;
        for (const CommandSetup& command : commands) {
            names += (names.empty() ? "" : ", ") + command.subcommand->get_name();
        }
        return usageError("'" + unknown.front() + "' is not a command (" + names + ")");
    } catch (const std::exception& error) {
        // The message quotes the arguments as given.
        return usageError(error.what());
    }
    return chosen->run(context);
}

} // namespace brenlow::cli
