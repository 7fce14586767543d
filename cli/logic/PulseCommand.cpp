/*
 * Declares the pulse subcommand, lays the options that were given over the starting settings and
 * runs the motor-control update with the result. The settings live in one shared object: setup
 * fills in the starting values, the conversion changes them, and the run reads them, in that
 * order. Ranges are checked during conversion, before the card is touched.
 */
#include "cli/logic/PulseCommand.h"

#include "card/LoggedWriter.h"
#include "card/StartingSettings.h"
#include "cli/logic/OptionValues.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace brenlow::cli {

namespace {

// The options as given, converted once the command line has its shape.
struct PulseTexts {
    std::string pins;
    std::string period;
    std::string count;
    std::string pulses;
};

// Each option is converted only when it was given, so the others keep their starting settings.
void takePulseOptions(const PulseTexts& texts, const CLI::App& pulse,
                      MotorControlInputs& settings) {
    if (pulse.count("--pins") > 0) {
        settings.pinPair = oneOf<PinPair>("--pins", texts.pins,
                                          {{"C4C5", PinPair::C4C5}, {"C6C7", PinPair::C6C7}});
    }
    if (pulse.count("--period") > 0) {
        // The range is checked on the 64-bit number, so the cast to 32 bits cannot lose anything.
        settings.period = static_cast<int32_t>(wholeNumber("--period", texts.period, 1, 65535));
    }
    if (pulse.count("--count") > 0) {
        // The range is symmetric: -32767 is accepted, -32768 is not.
        settings.count = static_cast<int32_t>(wholeNumber("--count", texts.count, -32767, 32767));
    }
    if (pulse.count("--pulses") > 0) {
        // The settings hold the pulses as text, so the checked number is turned back into one
        // instead of passing on the text as typed.
        settings.pulseText = std::to_string(wholeNumber("--pulses", texts.pulses, 1, 65535));
    }
}

} // namespace

CommandSetup setupPulseCommand(CLI::App& app) {
    auto options = std::make_shared<PulseOptions>();
    auto texts = std::make_shared<PulseTexts>();
    // This has to come before the options are declared, as their descriptions quote these values.
    // Card 0 only fills the field: runPulseCommand replaces it with the context's card.
    options->settings = startingInputs(0);
    CLI::App* pulse = app.add_subcommand(
        "pulse", "Program the motor-control pulse output as Ostrine's Update Motor Control does");
    // The defaults shown are the output tool's starting settings.
    const MotorControlInputs& starting = options->settings;
    // The descriptions are built here, before any parsing, so they show the starting values and
    // not those of the current command line.
    const std::string startingPins = starting.pinPair == PinPair::C4C5 ? "C4C5" : "C6C7";
    pulse->add_option("--pins", texts->pins, "Output pin pair (default " + startingPins + ")")
        ->type_name("C4C5|C6C7");
    pulse
        ->add_option("--period", texts->period,
                     "Period in 8 ns ticks, 1-65535 (default " + std::to_string(starting.period) +
                         ")")
        ->type_name("P");
    pulse
        ->add_option("--count", texts->count,
                     "Signed count, -32767-32767 (default " + std::to_string(starting.count) + ")")
        ->type_name("C");
    pulse
        ->add_option("--pulses", texts->pulses,
                     "Pulses, 1-65535 (default " + starting.pulseText + ")")
        ->type_name("N");
    // The flags write directly into the shared settings, which the closures returned below keep
    // alive.
    pulse->add_flag("--direction", options->settings.direction, "Set the Direction bit");
    pulse->add_flag("--ctrl", options->settings.ctrl, "Set the CTRL bit");
    pulse->add_flag("--select", options->settings.select, "Set the Select bit");
    return {
        pulse, [options, texts, pulse] { takePulseOptions(*texts, *pulse, options->settings); },
        [options](const CommandContext& context) { return runPulseCommand(*options, context); }};
}

int runPulseCommand(const PulseOptions& options, const CommandContext& context) {
    if (const int status = checkCard(context); status != kExitSuccess) {
        return status;
    }
    std::ostream& out = context.out;
    // The options are const, so the card is set in a copy.
    MotorControlInputs settings = options.settings;
    settings.card = context.card;
    // Log lines end in a newline without a flush; the endl after the summary flushes them.
    LoggedWriter writer([&out](const std::string& line) { out << line << '\n'; });
    const MotorControlOutcome outcome = runMotorControlUpdate(settings, writer);
    out << outcome.summary << std::endl;
    // Any result other than Written gives kExitFailed.
    return withOutputWritten(context, outcome.result == MotorControlResult::Written ? kExitSuccess
                                                                                    : kExitFailed);
}

} // namespace brenlow::cli
