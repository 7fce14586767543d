#include "cli/logic/CommandLine.h"

#include "card/LinePins.h"
#include "card/StartingSettings.h"
#include "cli/logic/LineList.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace brenlow::cli {

namespace {

// A value that does not fit its option: what() names the option and the text.
class BadValue : public std::runtime_error {
public:
    BadValue(const std::string& option, const std::string& text, const std::string& why)
        : std::runtime_error(option + ": '" + text + "' " + why) {}
};

// The longest wait or run a script can ask for, about 31 years; it keeps
// every time computation far inside 64-bit nanoseconds.
constexpr double kLongestSeconds = 1e9;

int64_t wholeNumber(const std::string& option, const std::string& text, int64_t minimum,
                    int64_t maximum) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || next != end || value < minimum || value > maximum) {
        throw BadValue(option, text,
                       "is not a whole number from " + std::to_string(minimum) + " to " +
                           std::to_string(maximum));
    }
    return value;
}

std::chrono::nanoseconds seconds(const std::string& option, const std::string& text,
                                 bool zeroAllowed) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || next != end || !std::isfinite(value) || value < 0 ||
        (value == 0 && !zeroAllowed) || value > kLongestSeconds || text[0] == '-') {
        throw BadValue(option, text,
                       zeroAllowed ? "is not a number of seconds (0 or more)"
                                   : "is not a number of seconds (more than 0)");
    }
    return std::chrono::nanoseconds(std::llround(value * 1e9));
}

// Hexadecimal, with or without "0x" or "$".
uint32_t hexNumber(const std::string& option, const std::string& text, uint32_t maximum,
                   const std::string& limit) {
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    } else if (digits.starts_with("$")) {
        digits.remove_prefix(1);
    }
    uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [next, error] = std::from_chars(digits.data(), end, value, 16);
    if (digits.empty() || error != std::errc{} || next != end) {
        throw BadValue(option, text, "is not a hexadecimal number");
    }
    if (value > maximum) {
        throw BadValue(option, text, "is wider than " + limit);
    }
    return static_cast<uint32_t>(value);
}

template <typename Choice>
Choice oneOf(const std::string& option, const std::string& text,
             std::initializer_list<std::pair<std::string_view, Choice>> choices) {
    std::string names;
    for (const auto& [name, choice] : choices) {
        if (name == text) {
            return choice;
        }
        names += names.empty() ? "" : ", ";
        names += name;
    }
    throw BadValue(option, text, "is not one of " + names);
}

// The texts as given, converted once the command line has the right shape.
struct Texts {
    std::string card = "0";
    std::string lines = "0-23";
    std::string interval = "1";
    std::string count;
    std::string duration;
    std::string format;
    std::vector<std::string> rules;
    std::string space;
    std::string offset;
    std::string value;
    std::string width = "32";
    std::string pins;
    std::string period;
    std::string pulseCount;
    std::string pulses;
};

void convertMeasure(const Texts& texts, const CLI::App& measure, MeasureCommand& command) {
    try {
        command.lines = parseLineList(texts.lines);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument("--lines: '" + texts.lines + "': " + error.what());
    }
    command.interval = seconds("--interval", texts.interval, true);
    if (measure.count("--count") > 0) {
        command.count = wholeNumber("--count", texts.count, 1, std::numeric_limits<int64_t>::max());
    }
    if (measure.count("--duration") > 0) {
        command.duration = seconds("--duration", texts.duration, false);
    }
    if (measure.count("--format") > 0) {
        command.format = oneOf<OutputFormat>("--format", texts.format,
                                             {{"table", OutputFormat::Table},
                                              {"csv", OutputFormat::Csv},
                                              {"jsonl", OutputFormat::JsonLines}});
    }
    for (const std::string& text : texts.rules) {
        ExpectRule rule;
        try {
            rule = parseExpectRule(text);
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(std::string("--expect: ") + error.what());
        }
        if (!std::binary_search(command.lines.begin(), command.lines.end(), rule.line)) {
            throw BadValue("--expect", text,
                           "names line " + std::to_string(rule.line) + " (" + pinName(rule.line) +
                               "), which --lines does not measure");
        }
        command.rules.push_back(std::move(rule));
    }
}

void convertAccess(const Texts& texts, bool write, RegisterCommand& command) {
    command.space = oneOf<uint8_t>("SPACE", texts.space, {{"mem", kMemorySpace}, {"io", kIoSpace}});
    command.width = oneOf<int>("--width", texts.width, {{"8", 8}, {"16", 16}, {"32", 32}});
    command.offset = static_cast<uint16_t>(hexNumber("OFFSET", texts.offset, 0xFFFF, "16 bits"));
    if (write) {
        const uint32_t maximum = command.width == 32 ? 0xFFFFFFFFu : (1u << command.width) - 1u;
        command.value = hexNumber("VALUE", texts.value, maximum,
                                  "the width of " + std::to_string(command.width) + " bits");
    }
}

void convertPulse(const Texts& texts, const CLI::App& pulse, MotorControlInputs& settings) {
    if (pulse.count("--pins") > 0) {
        settings.pinPair = oneOf<PinPair>("--pins", texts.pins,
                                          {{"C4C5", PinPair::C4C5}, {"C6C7", PinPair::C6C7}});
    }
    if (pulse.count("--period") > 0) {
        settings.period = static_cast<int32_t>(wholeNumber("--period", texts.period, 1, 65535));
    }
    if (pulse.count("--count") > 0) {
        settings.count =
            static_cast<int32_t>(wholeNumber("--count", texts.pulseCount, -32767, 32767));
    }
    if (pulse.count("--pulses") > 0) {
        settings.pulseText = std::to_string(wholeNumber("--pulses", texts.pulses, 1, 65535));
    }
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const argv[], std::ostream& out,
                                   std::ostream& err) {
    Texts texts;
    Command command;
    command.pulse = startingInputs(command.card);

    CLI::App app{"Lists Brenlow cards, measures their lines with statistics and limits, reads "
                 "and writes their registers, and programs their pulse output.",
                 "brenlow"};
    app.set_version_flag("--version", "brenlow " BRENLOW_VERSION);
    app.add_option("--card", texts.card, "Card number (default 0), as `brenlow cards` lists it")
        ->type_name("N");
    app.require_subcommand(1);
    app.fallthrough();
    app.footer("Exit status: 0 success; 1 a limit was not kept or a card access failed; 2 usage "
               "or bad input (no card call made); 3 no such card.");

    CLI::App* cards = app.add_subcommand("cards", "List the cards, one line each");
    cards->add_flag("--json", command.json, "A JSON array of {index, name, id} or {index, error}");

    CLI::App* measure = app.add_subcommand(
        "measure", "Measure lines: duty cycle, frequency and pulse durations, one row a sample");
    measure
        ->add_option("--lines", texts.lines,
                     "Lines, pins and ports, comma-separated: 0-7,20 or C4 or B (default: all 24)")
        ->type_name("LIST");
    measure
        ->add_option("--interval", texts.interval,
                     "Seconds from one sweep's start to the next (default 1; 0: back to back)")
        ->type_name("SECONDS");
    CLI::Option* count =
        measure->add_option("--count", texts.count, "Sweeps to make (default 1)")->type_name("N");
    CLI::Option* duration =
        measure->add_option("--duration", texts.duration, "Sweep for this many seconds")
            ->type_name("SECONDS");
    count->excludes(duration);
    measure
        ->add_option("--format", texts.format,
                     "table (default on a terminal), csv (default otherwise) or jsonl")
        ->type_name("table|csv|jsonl");
    measure->add_flag("--stats", command.measure.statistics,
                      "At the end, per line: min, max, mean, standard deviation and largest "
                      "deviation from the first sample of frequency and duty cycle");
    measure
        ->add_option("--expect", texts.rules,
                     "Limit every sample keeps, repeatable: LINE:QUANTITY=VALUE±TOL, e.g. "
                     "C4:freq=100kHz±1% or 20:duty=50%±0.5 (quantity freq, duty, low or high; "
                     "TOL in VALUE's unit, or with % a share of VALUE)")
        ->type_name("RULE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    CLI::App* read = app.add_subcommand("read", "Read a register and print the console's log line");
    read->add_option("SPACE", texts.space, "mem or io")->required();
    read->add_option("OFFSET", texts.offset, "Hexadecimal, up to FFFF (0x or $ allowed)")
        ->required();
    read->add_option("--width", texts.width, "Bits: 8, 16 or 32 (default 32)")
        ->type_name("8|16|32");

    CLI::App* write =
        app.add_subcommand("write", "Write a register and print the console's log line");
    write->add_option("SPACE", texts.space, "mem or io")->required();
    write->add_option("OFFSET", texts.offset, "Hexadecimal, up to FFFF (0x or $ allowed)")
        ->required();
    write->add_option("VALUE", texts.value, "Hexadecimal, no wider than --width")->required();
    write->add_option("--width", texts.width, "Bits: 8, 16 or 32 (default 32)")
        ->type_name("8|16|32");
    write->add_flag("--verify", command.access.verify,
                    "Read the register back; a difference fails");

    CLI::App* pulse = app.add_subcommand(
        "pulse", "Program the motor-control pulse output as Ostrine's Update Motor Control does");
    // The defaults shown are Ostrine's starting settings.
    const MotorControlInputs& starting = command.pulse;
    const std::string startingPins = starting.pinPair == PinPair::C4C5 ? "C4C5" : "C6C7";
    pulse->add_option("--pins", texts.pins, "Output pin pair (default " + startingPins + ")")
        ->type_name("C4C5|C6C7");
    pulse
        ->add_option("--period", texts.period,
                     "Period in 8 ns ticks, 1-65535 (default " + std::to_string(starting.period) +
                         ")")
        ->type_name("P");
    pulse
        ->add_option("--count", texts.pulseCount,
                     "Signed count, -32767-32767 (default " + std::to_string(starting.count) + ")")
        ->type_name("C");
    pulse
        ->add_option("--pulses", texts.pulses,
                     "Pulses, 1-65535 (default " + starting.pulseText + ")")
        ->type_name("N");
    pulse->add_flag("--direction", command.pulse.direction, "Set the Direction bit");
    pulse->add_flag("--ctrl", command.pulse.ctrl, "Set the CTRL bit");
    pulse->add_flag("--select", command.pulse.select, "Set the Select bit");

    try {
        app.parse(argc, argv);
        command.card = static_cast<int32_t>(
            wholeNumber("--card", texts.card, 0, std::numeric_limits<int32_t>::max()));
        if (cards->parsed()) {
            command.kind = CommandKind::Cards;
        } else if (measure->parsed()) {
            command.kind = CommandKind::Measure;
            convertMeasure(texts, *measure, command.measure);
        } else if (read->parsed() || write->parsed()) {
            command.kind = read->parsed() ? CommandKind::Read : CommandKind::Write;
            convertAccess(texts, write->parsed(), command.access);
        } else {
            command.kind = CommandKind::Pulse;
            convertPulse(texts, *pulse, command.pulse);
        }
    } catch (const CLI::Success& success) {
        return {std::nullopt, app.exit(success, out, err)};
    } catch (const CLI::RequiredError& error) {
        // A word that names no command leaves CLI11 saying only that one is
        // required; name the word.
        const std::vector<std::string> unknown = app.remaining();
        err << "brenlow: "
            << (unknown.empty() ? std::string(error.what())
                                : "'" + unknown.front() +
                                      "' is not a command (cards, measure, read, write, pulse)")
            << "\nRun 'brenlow --help' for more information.\n";
        return {std::nullopt, kExitUsage};
    } catch (const std::exception& error) {
        err << "brenlow: " << error.what() << "\nRun 'brenlow --help' for more information.\n";
        return {std::nullopt, kExitUsage};
    }
    return {command, kExitSuccess};
}

} // namespace brenlow::cli
